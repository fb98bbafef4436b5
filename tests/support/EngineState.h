// The tests' one way into the per-run state of a CollectionEngine.
//
// A test that runs one step on its own prepares the state that run() would have set before that
// step (the settings file, the working folder, the package being gathered, ...) and reads what
// the step left. Every accessor returns the engine's own field; nothing is copied or checked.
#pragma once

#include "engine/CollectionEngine.h"

#include <string>
#include <vector>

class EngineState {
public:
    explicit EngineState(CollectionEngine& engine) : m_engine(engine) {}

    std::string& currentPackage() { return m_engine.currentPackage; }
    std::string& windowTitle() { return m_engine.windowTitle; }
    std::string& statusId() { return m_engine.statusId; }
    int& unattended() { return m_engine.unattended; }
    int& ftpResult() { return m_engine.ftpResult; }
    std::vector<FileCandidate>& candidates() { return m_engine.candidates; }
    std::string& machineId() { return m_engine.machineId; }
    std::string& settingsPath() { return m_engine.settingsPath; }
    std::string& localDirectory() { return m_engine.localDirectory; }
    std::string& problemTime() { return m_engine.problemTime; }
    std::string& workFolder() { return m_engine.workFolder; }
    std::string& zipPath() { return m_engine.zipPath; }
    ZipResult& zipResult() { return m_engine.zipResult; }
    std::string& zipError() { return m_engine.zipError; }
    std::function<std::unique_ptr<ZipOutput>(const std::string& archivePath)>& createArchive()
    {
        return m_engine.createArchive;
    }
    std::string& exportProgram() { return m_engine.exportProgram; }
    CollectionRecord& record() { return m_engine.record; }
    int& skippedFiles() { return m_engine.skippedFiles; }
    std::string& ftpOutcome() { return m_engine.ftpOutcome; }

private:
    CollectionEngine& m_engine;
};
