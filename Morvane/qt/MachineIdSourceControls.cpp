/*
 * Fills a group box with the machine-id source controls: three source radio buttons, a registry
 * path with its browse button, and a user-defined field. Each control is registered with the
 * screen under its logic id, and user actions are forwarded to the logic. The group is the context
 * of every connection, so the connections end with it. The lambdas hold logic by reference, so the
 * logic must outlive the group.
 */
#include "MachineIdSourceControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void addMachineIdSourceControls(QGroupBox& group, const QString& registryCaption, QtScreen& screen,
                                MachineIdSource& logic)
{
    auto* computerName = new QRadioButton(QObject::tr("Computer Name"));
    auto* registryEntry = new QRadioButton(registryCaption);
    auto* userDefined = new QRadioButton(QObject::tr("User Defined"));
    auto* registryField = new QLineEdit;
    registryField->setAccessibleName(QObject::tr("Registry Path"));
    auto* browseRegistry = new QPushButton(QObject::tr("..."));
    browseRegistry->setFixedWidth(28);
    browseRegistry->setAccessibleName(QObject::tr("Browse the Registry"));
    auto* userDefinedField = new QLineEdit;
    userDefinedField->setAccessibleName(QObject::tr("User Defined"));

    // The layout on the group reparents every widget added to it, so the group ends up owning them
    // all.
    auto* layout = new QGridLayout(&group);
    layout->addWidget(computerName, 0, 0);
    layout->addWidget(registryEntry, 0, 1);
    layout->addWidget(userDefined, 0, 2);
    // The path spans the row up to its browse button.
    auto* registryRow = new QHBoxLayout;
    registryRow->addWidget(registryField, 1);
    registryRow->addWidget(browseRegistry);
    // Rows 1 and 2 span all three columns, under the three radio buttons of row 0.
    layout->addLayout(registryRow, 1, 0, 1, 3);
    layout->addWidget(userDefinedField, 2, 0, 1, 3);

    screen.addControl(MachineIdSource::ComputerNameSource, computerName);
    screen.addControl(MachineIdSource::RegistryEntrySource, registryEntry);
    screen.addControl(MachineIdSource::UserDefinedSource, userDefined);
    screen.addControl(MachineIdSource::RegistryField, registryField);
    screen.addControl(MachineIdSource::RegistryBrowseButton, browseRegistry);
    screen.addControl(MachineIdSource::UserDefined, userDefinedField);

    using Source = MachineIdSource::IdSource;
    // clicked comes only from the user or from click(), not from setChecked, so the logic checking
    // a radio button does not call back into itself.
    QObject::connect(computerName, &QRadioButton::clicked, &group, [&logic] { logic.OnSourceClicked(Source::ComputerName); });
    QObject::connect(registryEntry, &QRadioButton::clicked, &group, [&logic] { logic.OnSourceClicked(Source::RegistryEntry); });
    QObject::connect(userDefined, &QRadioButton::clicked, &group, [&logic] { logic.OnSourceClicked(Source::UserDefined); });
    // textEdited, unlike textChanged, is not emitted by setText, so the logic filling a field does
    // not report it as an edit.
    QObject::connect(registryField, &QLineEdit::textEdited, &group, [&logic] { logic.OnRegistryFieldChanged(); });
    QObject::connect(userDefinedField, &QLineEdit::textEdited, &group, [&logic] { logic.OnUserDefinedChanged(); });
    QObject::connect(browseRegistry, &QPushButton::clicked, &group, [&logic] { logic.OnBrowseRegistry(); });
}
