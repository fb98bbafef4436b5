#include "SortedComboBox.h"

#include "PackageManagement.h"

#include "text/PlainText.h"

#include <algorithm>

namespace {

// Letters compared without regard to case first, then the bytes.
bool sortsBefore(const std::string& a, const std::string& b)
{
    if (plaintext::lessIgnoringAsciiCase(a, b))
        return true;
    if (plaintext::lessIgnoringAsciiCase(b, a))
        return false;
    return a < b;
}

} // namespace

void SortedComboBox::addObserver(Observer* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void SortedComboBox::removeObserver(Observer* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void SortedComboBox::ResetContent()
{
    m_entries.clear();
    m_selected = -1;
    notify();
}

int SortedComboBox::AddString(const std::string& text)
{
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), text, sortsBefore);
    const int index = static_cast<int>(at - m_entries.begin());
    m_entries.insert(at, text);
    if (m_selected >= index)
        ++m_selected;
    notify();
    return index;
}

bool SortedComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_entries.erase(m_entries.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    notify();
    return true;
}

int SortedComboBox::GetCount() const
{
    return static_cast<int>(m_entries.size());
}

std::string SortedComboBox::GetLBText(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[index] : std::string();
}

bool SortedComboBox::SetCurSel(int index)
{
    if (index < -1 || index >= GetCount())
        return false;
    m_selected = index;
    notify();
    return true;
}

int SortedComboBox::FindString(const std::string& text) const
{
    for (int index = 0; index < GetCount(); ++index) {
        if (plaintext::startsWithIgnoringAsciiCase(m_entries[index], text))
            return index;
    }
    return -1;
}

int SortedComboBox::SelectString(const std::string& text)
{
    const int index = FindString(text);
    if (index >= 0)
        SetCurSel(index);
    return index;
}

std::string SortedComboBox::GetWindowText() const
{
    return GetLBText(m_selected);
}

void SortedComboBox::notify()
{
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
        observer->comboChanged();
}
