// The folders a FolderTreeWalk stands in, from its top folder down to the current one, and how
// many of them it holds open: only the nearest OpenLevels folders are; one further up is closed
// when the walk goes deeper, and opened again when the walk climbs back to it, which fails when
// it is no longer the folder the walk left. The Level type is the back-end's: isOpen() says
// whether it holds its folder, close() lets go of it (and may be called again), and
// reopenFrom(below) opens the folder again from the level below it, checking that it is the
// same folder. Levels are plain values; only this class closes them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform {

template <typename Level>
class FolderLevels {
public:
    static constexpr std::size_t OpenLevels = 16;

    FolderLevels() = default;
    ~FolderLevels()
    {
        for (Level& level : m_levels)
            level.close();
    }
    FolderLevels(const FolderLevels&) = delete;
    FolderLevels& operator=(const FolderLevels&) = delete;

    bool empty() const { return m_levels.empty(); }
    // How many folders below the top the walk stands.
    std::size_t depth() const { return m_levels.empty() ? 0 : m_levels.size() - 1; }
    const Level& top() const { return m_levels.front(); }
    const Level& current() const { return m_levels.back(); }

    // Stands in an open folder below the current one (the top folder when there is none yet).
    void enter(Level level)
    {
        m_levels.push_back(std::move(level));
        if (m_levels.size() > OpenLevels)
            m_levels[m_levels.size() - 1 - OpenLevels].close();
    }

    // Goes back up to the folder above; false at the top, or when the folder above was closed
    // and cannot be opened again as the same folder.
    bool leave()
    {
        if (m_levels.size() < 2)
            return false;
        Level& parent = m_levels[m_levels.size() - 2];
        if (!parent.isOpen() && !parent.reopenFrom(m_levels.back()))
            return false;
        m_levels.back().close();
        m_levels.pop_back();
        return true;
    }

private:
    std::vector<Level> m_levels;
};

} // namespace platform
