/*
 * Edits one collection rule in a single window with two sets of controls: a file rule (folder,
 * file format, number of files, recursive) inside a group frame, and a registry rule (path and
 * browse). Both sets are placed at fixed positions, the registry row on top of the folder row, and
 * registered with the screen by id so the logic can show, hide, read and set them. run shows the
 * frame only in file mode and makes that mode's OK the default button. Both OK buttons and both
 * Cancel buttons lead to the same logic handlers, and closing the window goes to OnCancel as well.
 */
#include "AddUpdateLineView.h"

#include "DialogViews.h"
#include "PathField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Sets a widget's geometry in pixels and hands the widget back, so creating and placing fit in one
// expression.
template <typename Widget>
Widget* placed(Widget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    return widget;
}

} // namespace

AddUpdateLineView::AddUpdateLineView(AddUpdateLine& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_screen(*this)
{
    // The frame's visibility is set by run from the logic's mode, not here.
    m_frame = placed(new QGroupBox(this), 8, 4, 464, 150);

    // The fields start where the widest label of the mode ends.
    auto* folderLabel = new QLabel(tr("Folder:"), this);
    auto* formatLabel = new QLabel(tr("File Format ('xxx.type'):"), this);
    auto* numberLabel = new QLabel(tr("Number of Files:"), this);
    const int labelWidth = std::max({folderLabel->sizeHint().width(), formatLabel->sizeHint().width(),
                                     numberLabel->sizeHint().width()});
    // Every file field starts where the widest of the three labels ends; for labels of 60, 150 and
    // 110 pixels that is 16 + 150 + 8 = 174.
    const int fieldLeft = 16 + labelWidth + 8;
    placed(folderLabel, 16, 24, labelWidth, 22);
    // The folder field always ends at 416, leaving room for its browse button at 424, so it
    // narrows as the label column widens.
    auto* folder = placed(new PathField(this), fieldLeft, 24, 416 - fieldLeft, 22);
    folder->setAccessibleName(tr("Folder"));
    auto* browseFolder = placed(new QPushButton(tr("..."), this), 424, 24, 36, 22);
    browseFolder->setAccessibleName(tr("Browse for the Folder"));
    placed(formatLabel, 16, 54, labelWidth, 22);
    auto* format = placed(new QLineEdit(this), fieldLeft, 54, 160, 22);
    format->setAccessibleName(tr("File Format"));
    // The format's browse button follows the 160-pixel field after a 4-pixel gap.
    auto* formatButton = placed(new QPushButton(tr("..."), this), fieldLeft + 164, 54, 36, 22);
    formatButton->setAccessibleName(tr("Browse for the File Format"));
    placed(numberLabel, 16, 84, labelWidth, 22);
    auto* number = placed(new QComboBox(this), fieldLeft, 84, 70, 22);
    number->setAccessibleName(tr("Number of Files"));
    for (const std::string& item : AddUpdateLine::NumberOfFilesItems())
        number->addItem(QString::fromStdString(item));
    // Up to MaximumNumberOfFiles entries show in the drop-down before it scrolls.
    number->setMaxVisibleItems(AddUpdateLine::MaximumNumberOfFiles);
    auto* recursive = placed(new QCheckBox(tr("Recursive"), this), fieldLeft, 114, 120, 22);
    folderLabel->setBuddy(folder);
    formatLabel->setBuddy(format);
    numberLabel->setBuddy(number);
    auto* ok = placed(new QPushButton(tr("OK"), this), 300, 164, 80, 26);
    auto* cancel = placed(new QPushButton(tr("Cancel"), this), 388, 164, 80, 26);

    // The registry controls take the same place as the folder row at y 24, so the two modes share
    // one window.
    auto* pathLabel = new QLabel(tr("Registry Path:"), this);
    const int pathLeft = 16 + pathLabel->sizeHint().width() + 8;
    // pathLeft - 24 is the label's own hinted width, the 16 before it and the 8 after it taken off
    // again.
    placed(pathLabel, 16, 24, pathLeft - 24, 22);
    auto* path = placed(new QLineEdit(this), pathLeft, 24, 416 - pathLeft, 22);
    path->setAccessibleName(tr("Registry Path"));
    pathLabel->setBuddy(path);
    auto* browseRegistry = placed(new QPushButton(tr("..."), this), 424, 24, 36, 22);
    browseRegistry->setAccessibleName(tr("Browse the Registry"));
    auto* registryOk = placed(new QPushButton(tr("OK"), this), 300, 80, 80, 26);
    auto* registryCancel = placed(new QPushButton(tr("Cancel"), this), 388, 80, 80, 26);

    m_screen.addControl(AddUpdateLine::FolderLabel, folderLabel);
    m_screen.addControl(AddUpdateLine::FolderField, folder);
    m_screen.addControl(AddUpdateLine::FolderButton, browseFolder);
    m_screen.addControl(AddUpdateLine::FileFormatLabel, formatLabel);
    m_screen.addControl(AddUpdateLine::FileFormatField, format);
    m_screen.addControl(AddUpdateLine::FileFormatButton, formatButton);
    m_screen.addControl(AddUpdateLine::NumberOfFilesLabel, numberLabel);
    m_screen.addControl(AddUpdateLine::NumberOfFilesList, number);
    m_screen.addControl(AddUpdateLine::RecursiveCheck, recursive);
    m_screen.addControl(AddUpdateLine::OkButton, ok);
    m_screen.addControl(AddUpdateLine::CancelButton, cancel);
    m_screen.addControl(AddUpdateLine::RegistryPathLabel, pathLabel);
    m_screen.addControl(AddUpdateLine::RegistryPathField, path);
    m_screen.addControl(AddUpdateLine::RegistryBrowseButton, browseRegistry);
    m_screen.addControl(AddUpdateLine::RegistryOkButton, registryOk);
    m_screen.addControl(AddUpdateLine::RegistryCancelButton, registryCancel);

    // textEdited comes only from the user's typing, not from text the logic sets, so the logic
    // hears only the user's changes.
    connect(format, &QLineEdit::textEdited, this, [this] { m_logic.OnFileFormatChanged(); });
    connect(browseFolder, &QPushButton::clicked, this, [this] { m_logic.OnBrowseFolder(); });
    connect(browseRegistry, &QPushButton::clicked, this, [this] { m_logic.OnBrowseRegistry(); });
    // Each mode has its own OK and Cancel, but both buttons of a kind call the same handler.
    for (QPushButton* button : {ok, registryOk})
        connect(button, &QPushButton::clicked, this, [this] { m_logic.OnOK(); });
    for (QPushButton* button : {cancel, registryCancel})
        connect(button, &QPushButton::clicked, this, [this] { m_logic.OnCancel(); });
    // The logic ends the window through the screen, and the result it passes becomes what exec
    // returns.
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

AddUpdateLineView::~AddUpdateLineView()
{
    m_logic.attach(nullptr);
}

int AddUpdateLineView::run()
{
    const bool fileMode = m_logic.mode == AddUpdateLine::FileRuleMode;
    m_frame->setVisible(fileMode);
    const int ok = fileMode ? AddUpdateLine::OkButton : AddUpdateLine::RegistryOkButton;
    // qobject_cast gives null if the registered control is no push button, and then no default is
    // set.
    if (auto* button = qobject_cast<QPushButton*>(m_screen.control(ok)))
        button->setDefault(true);
    // The logic runs before the focus is chosen, so the focus lands on a control the logic left
    // shown and enabled.
    m_logic.OnInitDialog();
    FocusFirstEditableControl(*this);
    const int result = exec();
    return result == QDialog::Rejected ? MessageAnswer(MessageButton::Cancel) : result;
}

// Escape and the close button come here instead of closing the window; it closes only if OnCancel
// ends it through the screen's onEnd.
void AddUpdateLineView::reject()
{
    m_logic.OnCancel();
}
