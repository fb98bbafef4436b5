/*
 * OnInitDialog builds the top item and one item per registry root in m_items, a flat list whose
 * items record their parent and children by index. Selecting a key walks up the parents to form
 * its path and finds its root among its ancestors. When the key has no children yet, its sub-keys
 * are read from the registry, and in value mode its values too. OnOK takes the path from the path
 * field, drops the top item and, in value mode, checks the value before closing.
 */
#include "BrowseReg.h"

#include "MessageText.h"

#include "registry/RegistryKey.h"
#include "registry/RegistryRoot.h"

namespace {

constexpr char TopItemPrefix[] = "My Computer\\";

// The path without the tree's own top item in front of it.
std::string withoutTopItem(const std::string& path)
{
    // sizeof counts the terminator, hence the -1: "My Computer\R\Software\" becomes "R\Software\".
    return path.starts_with(TopItemPrefix) ? path.substr(sizeof TopItemPrefix - 1) : path;
}

int typeImage(std::uint32_t type)
{
    // The three string types get the text image, and every other type gets the binary image.
    return type == regType::Sz || type == regType::ExpandSz || type == regType::MultiSz ? BrowseReg::TextValue
                                                                            : BrowseReg::BinaryValue;
}

} // namespace

BrowseReg::BrowseReg(PackageStore& store, MessageBoxService* messages, int valueMode)
    : valueMode(valueMode), m_store(store), m_messages(messages)
{
}

void BrowseReg::OnInitDialog()
{
    WaitCursor wait(screen());
    screen().setTitle(valueMode ? ValueCaption : KeyCaption);
    screen().showControl(ValueList, false);
    screen().showControl(SplitterButton, false);
    m_items.clear();
    // The top item gets index 0 because the list was just cleared.
    const int top = addItem(-1, TopItemText, Computer, Computer);
    for (const RegistryRoot& root : registryRoots)
        addItem(top, std::string(root.longName), ClosedFolder, OpenFolder);
    screen().setControlText(PathField, "");
}

int BrowseReg::addItem(int parent, const std::string& text, int image, int selectedImage)
{
    // An item's index is its position in m_items, which parents and children use to refer to it.
    const int index = static_cast<int>(m_items.size());
    m_items.push_back({text, image, selectedImage, parent, {}});
    if (parent >= 0)
        m_items[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

void BrowseReg::OnSelChanged(int item)
{
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return;
    WaitCursor wait(screen());
    TreeItem& selected = m_items[static_cast<std::size_t>(item)];

    // A value item's path is the names of all its ancestors, top item included, joined by
    // backslashes.
    if (selected.image == TextValue || selected.image == BinaryValue) {
        selected.selectedImage = selected.image;
        std::string path = selected.text;
        for (int above = selected.parent; above >= 0; above = m_items[static_cast<std::size_t>(above)].parent)
            path = m_items[static_cast<std::size_t>(above)].text + "\\" + path;
        screen().setControlText(PathField, path);
        resultPath = path;
        return;
    }

    std::string displayPath;
    const RegistryRoot* root = nullptr;
    for (int on = item; on >= 0; on = m_items[static_cast<std::size_t>(on)].parent) {
        const std::string& text = m_items[static_cast<std::size_t>(on)].text;
        // Each step prepends, so key "Software" under root R gives "My Computer\R\Software\".
        displayPath = text + "\\" + displayPath;
        for (const RegistryRoot& candidate : registryRoots) {
            if (text == candidate.longName)
                root = &candidate;
        }
    }
    screen().setControlText(PathField, displayPath);
    resultPath = withoutTopItem(displayPath);
    // The top item has no root, so there is nothing to read.
    if (!root)
        return;

    const std::string rootPrefix = std::string(root->longName) + "\\";
    // "R\Software\" becomes "Software", and a root itself gives an empty sub-key path, which opens
    // the root.
    std::string subkeyPath = resultPath.starts_with(rootPrefix) ? resultPath.substr(rootPrefix.size()) : resultPath;
    if (!subkeyPath.empty() && subkeyPath.back() == '\\')
        subkeyPath.pop_back();
    // A key that has children is not read again; one where nothing was found is read again on its
    // next selection.
    if (!selected.children.empty())
        return;
    ReadChildren(item, root->handle, subkeyPath);
}

void BrowseReg::ReadChildren(int item, unsigned int rootKey, const std::string& subkeyPath)
{
    RegistryKey key;
    if (key.open(rootKey, subkeyPath)) {
        std::string name;
        // Enumeration runs until enumKey fails; unnamed entries are skipped.
        for (std::size_t index = 0; key.enumKey(index, name); ++index) {
            if (!name.empty())
                addItem(item, name, ClosedFolder, OpenFolder);
        }
        key.close();
    }
    // The key is opened again for its values, in value mode only.
    if (!valueMode || !key.open(rootKey, subkeyPath))
        return;
    RegistryValueInfo value;
    for (std::size_t index = 0; key.enumValue(index, value); ++index) {
        if (!value.name.empty())
            addItem(item, value.name, typeImage(value.type), OpenFolder);
    }
    key.close();
}

void BrowseReg::OnOK()
{
    // The path comes from the field, not from the last selection, with the top item stripped.
    resultPath = withoutTopItem(screen().controlText(PathField));
    if (valueMode) {
        std::string path = resultPath;
        std::string data;
        // ReadRegistryValue fills data; the value must be readable and its data must pass the name
        // check.
        if (!m_store.ReadRegistryValue(path, data, true)) {
            ShowError(InvalidRegistryPathText);
            return;
        }
        std::string offending;
        if (!m_store.CheckNameCharacters(data, true, offending)) {
            ShowError(withArguments(InvalidCharacterInValueText, {offending}));
            return;
        }
    }
    screen().endDialog(box::AnswerOk);
}

void BrowseReg::OnCancel()
{
    screen().endDialog(MessageAnswer(MessageButton::Cancel));
}

void BrowseReg::ShowError(const std::string& text)
{
    if (m_messages)
        m_messages->show(MessageKind::Error, text, box::Ok | box::IconError);
}
