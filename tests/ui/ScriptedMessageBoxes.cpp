/*
 * Implements the scripted box service. Preset answers are consumed first in, first out, and every
 * box asked for is recorded. One mutex guards both containers, so library worker threads and the
 * test thread can call any member at the same time.
 */
#include "ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

void ScriptedMessageBoxes::setNextAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

int ScriptedMessageBoxes::showBox(const std::string& caption, const std::string& text, unsigned int style)
{
    std::lock_guard lock(m_mutex);
    // Recorded before an answer is chosen, so boxes that fall back to a default answer still
    // appear in shown().
    m_shown.push_back({caption, text, style});
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // Counts the buttons the style describes; only a single-button box has an obvious answer.
    if (DescribeMessageBoxStyle(style).buttons.size() == 1)
        return box::AnswerOk;
    ADD_FAILURE() << "no answer set for the question \"" << text << "\"";
    return box::AnswerNo;
}

std::vector<ShownMessageBox> ScriptedMessageBoxes::shown() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can iterate while other threads keep
    // adding boxes.
    return m_shown;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const ShownMessageBox& box : m_shown)
        texts.push_back(box.text);
    return texts;
}

void ScriptedMessageBoxes::clear()
{
    std::lock_guard lock(m_mutex);
    // Drops answers not yet used as well, so they cannot leak into boxes shown later.
    m_answers.clear();
    m_shown.clear();
}
