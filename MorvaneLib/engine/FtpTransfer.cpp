// Sending the archive to the FTP server of the settings.
//
// The target text "host\folder\folder..." comes from "FTP Path" (path mode: every folder in
// turn) or, when that is empty, from "FTP Server" (server mode: "Output", then the first folder).
// A folder the server refuses is reported with the path message; every other failure (no
// server, refused login, time-out, a broken or refused upload, a size the server holds that is
// not the size sent) with "FTP ERROR !!!" and the client's own error text. What a failed upload
// left on the server is deleted where the server allows it. "FTP Security" "TLS" protects the
// whole session with TLS, the server's certificate checked against the system's CA store or
// "FTP CA File"; a setting that cannot be honoured fails the transfer before anything is sent.

#include "engine/CollectionEngine.h"

#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "store/PackageStore.h"
#include "store/StoreFormat.h"
#include "text/PlainText.h"

#include <cstdint>

namespace {

constexpr const char* FtpPassword = "tallowfen";
constexpr const char* ServerModeFolder = "Output";

} // namespace

int CollectionEngine::transferArchive(const std::string& archivePath)
{
    PackageStore& packageStore = store();
    std::string target;
    const bool pathMode = packageStore.ReadSetting(settingsPath, store::FtpPathKey, target);
    if (!pathMode)
        packageStore.ReadSetting(settingsPath, store::FtpServerKey, target);

    const bool showBox = unattended == 0;
    const auto internetError = [&](const std::string& errorText) {
        const std::string reason = errorText.empty() ? "The FTP client gives no reason" : errorText;
        packageStore.ReportMessage("FTP ERROR !!!  " + reason + "\n", box::Ok | box::IconError, showBox, false);
        return 0;
    };
    const auto pathNotFound = [&] {
        packageStore.ReportMessage(" FTP Server path '\\" + target + "' cannot be found\n", box::Ok | box::IconError,
                                   showBox, false);
        return 0;
    };

    // Such a target could only be a mistake or an attempt to slip commands onto the control
    // connection; nothing of it is sent.
    if (plaintext::holdsControlCharacter(target))
        return internetError("The FTP target holds a control character");

    platform::FtpSession session;
    std::string security;
    packageStore.ReadSetting(settingsPath, store::FtpSecurityKey, security);
    if (security == "TLS") {
        if (!platform::FtpSession::tlsAvailable())
            return internetError("\"FTP Security\" is \"TLS\", but this build's FTP client has no TLS support; "
                                 "nothing was sent");
        std::string caFile;
        std::string caPath;
        packageStore.ReadSetting(settingsPath, store::FtpCaFileKey, caFile);
        if (!caFile.empty()
            && (!platform::toLinuxPath(caFile, caPath) || !platform::pathExists(caFile) || platform::isFolder(caFile)))
            return internetError("The FTP CA file '" + caFile + "' does not exist; nothing was sent");
        session.requireTls(caPath);
    } else if (!security.empty() && security != "None") {
        return internetError("\"FTP Security\" is \"" + security + "\", which is neither \"None\" nor \"TLS\"; "
                             "nothing was sent");
    }

    std::string field;
    platform::FtpOutcome decisive = platform::FtpOutcome::Refused;
    if (pathMode) {
        const std::string components = target + "\\";
        if (session.connect(packageStore.GetField(components, 0, '\\', field), FtpPassword) !=
            platform::FtpOutcome::Done)
            return internetError(session.errorText());
        for (int i = 1;; ++i) {
            const std::string folder = packageStore.GetField(components, i, '\\', field);
            if (folder.empty())
                break;
            decisive = session.changeFolder(folder);
            if (decisive == platform::FtpOutcome::Failed)
                return internetError(session.errorText());
        }
    } else {
        // A server-mode target without any "\" is all host, with no folder after "Output".
        const bool split = target.find('\\') != std::string::npos;
        const std::string host = split ? packageStore.GetField(target, 0, '\\', field) : target;
        const std::string folder = split ? packageStore.GetField(target, 1, '\\', field) : std::string();
        if (session.connect(host, FtpPassword) != platform::FtpOutcome::Done)
            return internetError(session.errorText());
        if (session.changeFolder(ServerModeFolder) == platform::FtpOutcome::Failed)
            return internetError(session.errorText());
        decisive = session.changeFolder(folder);
        if (decisive == platform::FtpOutcome::Failed)
            return internetError(session.errorText());
    }
    if (decisive != platform::FtpOutcome::Done)
        return pathNotFound();

    std::string localPath;
    if (!platform::toLinuxPath(archivePath, localPath))
        return internetError("The archive path '" + archivePath + "' names no file on this system");
    // Nothing reaches the server when the archive cannot be read, so nothing is left to delete.
    platform::FileInfo archive;
    if (!platform::getFileInfo(archivePath, archive) || archive.kind != platform::EntryKind::RegularFile)
        return internetError("The archive '" + archivePath + "' is not there to be sent");
    const std::string remoteName = machineId + "_" + problemTime + ".zip";
    // A part of the archive the server kept would pass for the whole of it.
    const auto removePartial = [&](const std::string& errorText) {
        internetError(errorText);
        if (session.deleteFile(remoteName) != platform::FtpOutcome::Done)
            packageStore.AppendLogLine("The part of '" + remoteName + "' the FTP server may hold could not be deleted: "
                                           + session.errorText(),
                                       false);
        return 0;
    };
    std::int64_t sent = 0;
    const platform::FtpOutcome uploaded = session.upload(localPath, remoteName, sent);
    if (uploaded == platform::FtpOutcome::Refused)
        return internetError(session.errorText());
    if (uploaded != platform::FtpOutcome::Done)
        return removePartial(session.errorText());
    // The server confirmed the upload; where it also tells the size, that must be what was sent.
    std::int64_t stored = 0;
    const platform::FtpOutcome sized = session.remoteSize(remoteName, stored);
    if (sized == platform::FtpOutcome::Failed)
        return removePartial(session.errorText());
    if (sized == platform::FtpOutcome::Done && stored != sent)
        return removePartial("The FTP server holds " + std::to_string(stored) + " bytes of " + remoteName + ", not the "
                             + std::to_string(sent) + " bytes sent");
    return 1;
}
