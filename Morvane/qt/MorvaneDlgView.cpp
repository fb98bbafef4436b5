/*
 * Builds the main collection window as a top-level widget with fixed geometry: intro, window menu,
 * problem date and time, description, status and progress, Collect and Options, and the options
 * panel below them. Each control is registered with the screen under its logic id. exec attaches
 * the logic, initialises it, registers the window for library messages and shows it. It then runs
 * a private event loop until end hides the window and exits that loop with the logic's result.
 * While the window runs, Close and Escape go to the logic's OnCancel, and shrinking the window
 * above the panel's bottom hides the panel.
 */
#include "MorvaneDlgView.h"

#include "DialogViews.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

MorvaneDlgView::MorvaneDlgView(MorvaneDlg& logic, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_logic(logic), m_screen(*this)
{
    auto* intro = new QLabel(
        tr("Morvane collects data required for analyzing a problem and sends it to a Omrida FTP server"), this);
    intro->setWordWrap(true);
    intro->setGeometry(10, 4, 460, 32);

    auto* menuButton = new QToolButton(this);
    menuButton->setText(QStringLiteral("?"));
    menuButton->setToolTip(tr("Window menu"));
    menuButton->setAccessibleName(tr("Window menu"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setGeometry(476, 8, 24, 22);
    m_menu = new QMenu(menuButton);
    menuButton->setMenu(m_menu);

    auto* dateLabel = new QLabel(tr("Date and Time of Problem:"), this);
    // The edits start 8 pixels past the label's natural width; a hint of 150 gives a dateLeft of
    // 168 and a label 150 wide.
    const int dateLeft = 10 + dateLabel->sizeHint().width() + 8;
    dateLabel->setGeometry(10, 40, dateLeft - 18, 22);
    auto* date = new QDateEdit(this);
    date->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    date->setGeometry(dateLeft, 40, 110, 22);
    date->setAccessibleName(tr("Date of Problem"));
    dateLabel->setBuddy(date);
    auto* time = new QTimeEdit(this);
    time->setDisplayFormat(QStringLiteral("h:mm:ss AP"));
    // The time edit follows the 110-wide date edit after an 8-pixel gap.
    time->setGeometry(dateLeft + 118, 40, 110, 22);
    time->setAccessibleName(tr("Time of Problem"));
    auto* now = new QDateTimeEdit(this);
    // Kept hidden; it exists only to be registered as NowPicker.
    now->hide();

    auto* descriptionLabel = new QLabel(tr("Problem Description:"), this);
    descriptionLabel->setGeometry(10, 66, 200, 18);
    auto* description = new QPlainTextEdit(this);
    description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    description->setGeometry(10, 86, 488, 60);
    description->setAccessibleName(tr("Problem Description"));
    // One paragraph: Tab moves on to Collect, and no key puts a tab character into the text.
    description->setTabChangesFocus(true);
    // Filtered by eventFilter below, which handles Control with Tab.
    description->installEventFilter(this);
    descriptionLabel->setBuddy(description);

    auto* status = new QLabel(this);
    status->setGeometry(10, 150, 488, 18);
    status->setAccessibleName(tr("Status"));
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    progress->setGeometry(10, 170, 488, 14);
    progress->setAccessibleName(tr("Progress"));

    auto* collect = new QPushButton(tr("&Collect"), this);
    collect->setGeometry(10, 190, 100, 24);
    auto* options = new QPushButton(tr("&Options >>"), this);
    options->setGeometry(398, 190, 100, 24);
    // Enter does nothing in the window: the default button is hidden and has no command.
    auto* inert = new QPushButton(this);
    inert->hide();

    m_panel = new QGroupBox(tr("Options"), this);
    // Its bottom is 222 + 318 - 1 = 539, the edge that resizeEvent tests.
    m_panel->setGeometry(10, 222, 488, 318);
    // Made in the order of the tab walk, top to bottom.
    m_packages = std::make_unique<PackageManagementView>(m_logic, m_screen, *m_panel);
    auto* selectPackages = new QPushButton(tr("Select Packages ..."), m_panel);
    selectPackages->setGeometry(10, 282, 130, 24);
    auto* settings = new QPushButton(tr("Settings ..."), m_panel);
    settings->setGeometry(348, 282, 130, 24);

    m_screen.addControl(MorvaneDlg::DatePicker, date);
    m_screen.addControl(MorvaneDlg::TimePicker, time);
    m_screen.addControl(MorvaneDlg::NowPicker, now);
    m_screen.addControl(MorvaneDlg::DescriptionEdit, description);
    m_screen.addControl(MorvaneDlg::StatusLine, status);
    m_screen.addControl(MorvaneDlg::ProgressBar, progress);
    m_screen.addControl(MorvaneDlg::CollectButton, collect);
    m_screen.addControl(MorvaneDlg::OptionsButton, options);
    m_screen.addControl(MorvaneDlg::InertDefaultButton, inert);
    m_screen.addControl(MorvaneDlg::SelectPackagesButton, selectPackages);
    m_screen.addControl(MorvaneDlg::SettingsButton, settings);

    connect(date, &QDateEdit::dateChanged, this, [this] { m_logic.OnDateChanged(); });
    connect(time, &QTimeEdit::timeChanged, this, [this] { m_logic.OnTimeChanged(); });
    connect(collect, &QPushButton::clicked, this, [this] { m_logic.OnCollect(); });
    connect(options, &QPushButton::clicked, this, [this] { m_logic.ToggleOptions(); });
    connect(selectPackages, &QPushButton::clicked, this, [this] { m_logic.OnSelectPackages(); });
    connect(settings, &QPushButton::clicked, this, [this] { m_logic.OnSettings(); });

    // Each menu command adds one action that passes its command id back to OnSysCommand. From the
    // second command on, a separator goes before the new action, so two commands give item,
    // separator, item.
    m_screen.onMenuCommand = [this](int command, const std::string& text) {
        if (!m_menu->isEmpty())
            m_menu->addSeparator();
        m_menu->addAction(QString::fromStdString(text), this, [this, command] { m_logic.OnSysCommand(command); });
    };
    m_screen.onEnd = [this](int result) { end(result); };
}

MorvaneDlgView::~MorvaneDlgView()
{
    // Unregisters first, so the callback that captures this is dropped before the object goes.
    leaveWindowDirectory();
    m_logic.attach(nullptr);
}

int MorvaneDlgView::exec()
{
    m_logic.attach(&m_screen);
    m_logic.OnInitDialog();
    // The message id is looked up by name on each exec, and the callback ignores any other message
    // and any empty payload.
    const unsigned libraryMessage = platform::registerWindowMessage(LibraryMessageName);
    m_registration = platform::registerWindow(
        windowTitle().toStdString(),
        [this, libraryMessage](unsigned message, std::uintptr_t, platform::MessagePayload payload) {
            if (message != libraryMessage || !payload)
                return;
            // Queued onto the user-interface thread; a report that arrives after the window has
            // ended is released unread.
            const auto report = std::static_pointer_cast<const LibraryMessage>(std::move(payload));
            // With this as the context object, Qt drops the queued call if the window is destroyed
            // first; the captured report stays alive until the call is either run or dropped.
            QMetaObject::invokeMethod(
                this,
                [this, report] {
                    if (m_running)
                        m_logic.OnLibraryMessage(*report);
                },
                Qt::QueuedConnection);
        });
    // Set before show, so closes and Escape from then on are routed to the logic.
    m_running = true;
    show();
    FocusFirstEditableControl(*this);
    // Returns the value that end passes to exit.
    return m_loop.exec();
}

void MorvaneDlgView::resizeEvent(QResizeEvent* event)
{
    // The collapsed window cuts the options panel off; hidden, its controls are out of reach of
    // Tab and of their shortcuts as well as of the mouse.
    m_panel->setVisible(m_panel->geometry().bottom() < event->size().height());
    QWidget::resizeEvent(event);
}

bool MorvaneDlgView::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Tab would put a tab character into the description.
    if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Tab and Backtab pass on to the editor, whose setTabChangesFocus moves the focus;
        // returning true swallows the Control form.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && key->modifiers() & Qt::ControlModifier)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MorvaneDlgView::closeEvent(QCloseEvent* event)
{
    // Once end has cleared m_running, a close is accepted.
    if (!m_running) {
        event->accept();
        return;
    }
    // The window ends through its logic, which refuses while a collection runs.
    event->ignore();
    m_logic.OnCancel();
}

void MorvaneDlgView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is consumed even when the window is not running, so it does not reach the parent.
        if (m_running)
            m_logic.OnCancel();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted here so that Return and Enter stop at this window.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MorvaneDlgView::end(int result)
{
    // Only the first call to end counts: later calls return here, so the loop exits once, with the
    // first result.
    if (!m_running)
        return;
    m_running = false;
    leaveWindowDirectory();
    hide();
    m_loop.exit(result);
}

void MorvaneDlgView::leaveWindowDirectory()
{
    // Zero means not registered; resetting it stops the destructor from unregistering a second
    // time after end.
    if (m_registration != 0) {
        platform::unregisterWindow(m_registration);
        m_registration = 0;
    }
}
