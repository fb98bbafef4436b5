/*
 * Lays out the Advanced settings window on top of MachineIdSourceView: a target group (FTP server,
 * local folder, FTP transfer, ZIP password), the machine ID source controls, and a protection
 * group (password marker and method, FTP security and CA file, secret masking), then OK and Cancel
 * from the base. Each control is registered with the base's screen under an Advanced id, through
 * which the logic reads and sets it, and each user action is forwarded to a logic handler. The
 * constructor only builds and connects; it fills, shows and enables nothing.
 */
#include "AdvancedView.h"

#include "MachineIdSourceControls.h"
#include "PathField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_logic keeps the logic as Advanced so its own handlers can be called; the base is given the
// same object.
AdvancedView::AdvancedView(Advanced& logic, QWidget* parent) : MachineIdSourceView(logic, parent), m_logic(logic)
{
    auto* target = new QGroupBox(tr("Target Settings"));
    auto* ftpServer = new PathField;
    auto* localFolder = new PathField;
    auto* browseFolder = new QPushButton(tr("..."));
    // A fixed 28-pixel width keeps the button from widening with its grid column.
    browseFolder->setFixedWidth(28);
    browseFolder->setAccessibleName(tr("Browse for the Local Folder"));
    auto* performFtp = new QCheckBox(tr("Transfer to FTP Server"));
    auto* passwordEnable = new QCheckBox(tr("Password Enable"));
    auto* password = new QLineEdit;
    auto* mirror = new QLineEdit;
    // Being read-only, the mirror is passed over by FocusFirstEditableControl in favour of an
    // editable field.
    mirror->setReadOnly(true);

    auto* ftpLabel = new QLabel(tr("FTP Server:"));
    auto* folderLabel = new QLabel(tr("Local Folder:"));
    auto* passwordLabel = new QLabel(tr("ZIP Password:"));
    ftpLabel->setBuddy(ftpServer);
    folderLabel->setBuddy(localFolder);
    passwordLabel->setBuddy(password);
    ftpServer->setAccessibleName(tr("FTP Server"));
    localFolder->setAccessibleName(tr("Local Folder"));
    password->setAccessibleName(tr("ZIP Password"));
    // The two fields share one accessible name because they fill the same grid cell.
    mirror->setAccessibleName(tr("ZIP Password"));

    auto* targetLayout = new QGridLayout(target);
    targetLayout->addWidget(ftpLabel, 0, 0);
    // The server field spans the browse column too, as it has no button of its own.
    targetLayout->addWidget(ftpServer, 0, 1, 1, 2);
    targetLayout->addWidget(folderLabel, 1, 0);
    targetLayout->addWidget(localFolder, 1, 1);
    targetLayout->addWidget(browseFolder, 1, 2);
    // The check boxes sit in the field column, spanning the browse column, so they line up with
    // the fields rather than the labels.
    targetLayout->addWidget(performFtp, 2, 1, 1, 2);
    targetLayout->addWidget(passwordEnable, 3, 1, 1, 2);
    targetLayout->addWidget(passwordLabel, 4, 0);
    // The mirror takes the place of the password while the password is disabled.
    targetLayout->addWidget(password, 4, 1, 1, 2);
    targetLayout->addWidget(mirror, 4, 1, 1, 2);

    auto* unique = new QGroupBox(tr("Unique ID Settings"));
    // The machine ID source controls are built into this group with the same screen and logic as
    // the rest of the window.
    addMachineIdSourceControls(*unique, tr("Registry Entry"), screen(), m_logic);

    auto* protection = new QGroupBox(tr("Protection"));
    auto* passwordMarker = new QCheckBox(tr("Password marker entry in the archive"));
    auto* passwordMethod = new QComboBox;
    // The method and security names are fixed item texts, not passed through tr.
    passwordMethod->addItems({"ZipCrypto", "AES256"});
    auto* ftpSecurity = new QComboBox;
    ftpSecurity->addItems({"None", "TLS"});
    auto* ftpCaFile = new QLineEdit;
    auto* maskSecrets = new QCheckBox(tr("Mask secrets in collected files"));
    passwordMarker->setAccessibleName(tr("Password marker entry in the archive"));
    passwordMethod->setAccessibleName(tr("Password method"));
    ftpSecurity->setAccessibleName(tr("FTP security"));
    ftpCaFile->setAccessibleName(tr("FTP CA file"));
    maskSecrets->setAccessibleName(tr("Mask secrets in collected files"));

    auto* methodLabel = new QLabel(tr("Password Method:"));
    auto* securityLabel = new QLabel(tr("FTP Security:"));
    auto* caFileLabel = new QLabel(tr("FTP CA File:"));
    methodLabel->setBuddy(passwordMethod);
    securityLabel->setBuddy(ftpSecurity);
    caFileLabel->setBuddy(ftpCaFile);

    auto* protectionLayout = new QGridLayout(protection);
    protectionLayout->addWidget(passwordMarker, 0, 1);
    protectionLayout->addWidget(methodLabel, 1, 0);
    protectionLayout->addWidget(passwordMethod, 1, 1);
    protectionLayout->addWidget(securityLabel, 2, 0);
    protectionLayout->addWidget(ftpSecurity, 2, 1);
    protectionLayout->addWidget(caFileLabel, 3, 0);
    protectionLayout->addWidget(ftpCaFile, 3, 1);
    protectionLayout->addWidget(maskSecrets, 4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addWidget(unique);
    layout->addWidget(protection);
    // The base supplies the OK and Cancel row, which comes last in the window.
    layout->addLayout(addOkCancelButtons());
    setMinimumWidth(420);

    screen().addControl(Advanced::FtpServer, ftpServer);
    screen().addControl(Advanced::LocalFolder, localFolder);
    screen().addControl(Advanced::LocalFolderButton, browseFolder);
    screen().addControl(Advanced::PerformFtp, performFtp);
    screen().addControl(Advanced::PasswordEnable, passwordEnable);
    screen().addControl(Advanced::ZipPassword, password);
    screen().addControl(Advanced::PasswordMirror, mirror);
    screen().addControl(Advanced::PasswordMarker, passwordMarker);
    screen().addControl(Advanced::PasswordMethod, passwordMethod);
    screen().addControl(Advanced::FtpSecurity, ftpSecurity);
    screen().addControl(Advanced::FtpCaFile, ftpCaFile);
    screen().addControl(Advanced::MaskSecrets, maskSecrets);
    // The protection controls are chained in Tab order explicitly, in the order of their rows from
    // the marker down to secret masking.
    QWidget::setTabOrder(passwordMarker, passwordMethod);
    QWidget::setTabOrder(passwordMethod, ftpSecurity);
    QWidget::setTabOrder(ftpSecurity, ftpCaFile);
    QWidget::setTabOrder(ftpCaFile, maskSecrets);

    // clicked, unlike toggled, fires only for the user's clicks, so the logic setting a box does
    // not call back into it.
    connect(performFtp, &QCheckBox::clicked, this, [this] { m_logic.OnPerformFtpClicked(); });
    connect(passwordEnable, &QCheckBox::clicked, this, [this] { m_logic.OnPasswordEnableClicked(); });
    connect(password, &QLineEdit::textEdited, this, [this] { m_logic.OnPasswordChanged(); });
    // One handler serves every protection control; the combo boxes use activated, which like
    // clicked and textEdited comes only from the user.
    const auto protectionChanged = [this] { m_logic.OnProtectionChanged(); };
    connect(passwordMarker, &QCheckBox::clicked, this, protectionChanged);
    connect(passwordMethod, &QComboBox::activated, this, protectionChanged);
    connect(ftpSecurity, &QComboBox::activated, this, protectionChanged);
    connect(ftpCaFile, &QLineEdit::textEdited, this, protectionChanged);
    connect(maskSecrets, &QCheckBox::clicked, this, protectionChanged);
    connect(browseFolder, &QPushButton::clicked, this, [this] { m_logic.OnBrowseLocalFolder(); });
}
