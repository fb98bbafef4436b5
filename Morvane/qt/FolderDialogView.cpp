/*
 * Builds the folder browser over its CFolderDialog logic on a file-system model that lists only
 * folders, starting at the root. The logic hears of each change of the current folder as a path,
 * and speaks to the tree through BrowserScreen, for which the tree's text is the selected path.
 * Setting that text goes through selectPath, which also remembers the folder so that it stays
 * centred while the background listing moves the rows; the event filter forgets it at the user's
 * first key, click or wheel turn.
 */
#include "FolderDialogView.h"

#include "DialogViews.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

FolderDialogView::FolderDialogView(CFolderDialog& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_screen(*this)
{
    resize(420, 440);
    m_model = new QFileSystemModel(this);
    // AllDirs with NoDotAndDotDot lists folders only, without the . and .. entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Setting the root path starts the model listing folders from /.
    m_model->setRootPath(QStringLiteral("/"));

    m_tree = new QTreeView;
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setAccessibleName(tr("Folders"));
    // Only the name column stays; the model's other columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);

    auto* status = new QLabel;
    status->setAccessibleName(tr("Status"));
    // The status line shows only when the logic says it uses status text.
    status->setVisible(logic.showsStatusText());
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);

    m_screen.addControl(CFolderDialog::FolderTree, m_tree);
    m_screen.addControl(CFolderDialog::StatusText, status);
    m_screen.addControl(CFolderDialog::OkButton, ok);
    m_screen.addControl(CFolderDialog::CancelButton, cancel);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_logic.OnSelChanged(selectedPath().toStdString()); });
    // Folders are listed in the background, and each folder listed moves the rows below it:
    // the folder selected at the start is brought back into view until the user moves on.
    const auto keepInView = [this] {
        // Acts only while the remembered folder is still the current one; once the user moves on
        // or it is cleared, later listing scrolls nothing.
        if (!m_shownPath.isEmpty() && selectedPath() == m_shownPath)
            m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    };
    // Both the tree and its viewport are filtered, since keys reach the tree while clicks and
    // wheel turns reach the viewport.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, keepInView);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, keepInView);
    // OnChosen turns the selected path into the result that closes the window.
    connect(ok, &QPushButton::clicked, this, [this] { done(m_logic.OnChosen(selectedPath().toStdString())); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(CFolderDialog::Cancelled); });
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

FolderDialogView::~FolderDialogView()
{
    m_logic.attach(nullptr);
}

int FolderDialogView::run()
{
    m_logic.OnInitialized();
    // When the logic selected no folder, it is told of the empty selection so it can set OK and
    // the status for that case.
    if (!m_tree->currentIndex().isValid())
        m_logic.OnSelChanged({});
    FocusFirstEditableControl(*this);
    const int result = exec();
    // Rejected, from Escape or the close button, counts as Cancelled, the same as the Cancel
    // button.
    return result == QDialog::Rejected ? CFolderDialog::Cancelled : result;
}

bool FolderDialogView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Any key, click or wheel turn stops the keeping in view; the event itself still goes on.
        m_shownPath.clear();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QString FolderDialogView::selectedPath() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? m_model->filePath(current) : QString();
}

void FolderDialogView::selectPath(const QString& path)
{
    // cleanPath removes doubled separators and a trailing slash, so /home//user/ looks up the same
    // index as /home/user; a path the model has no index for leaves the selection as it was.
    const QModelIndex index = m_model->index(QDir::cleanPath(path));
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // The model's own form of the path is stored, so keepInView compares it exactly with
    // selectedPath.
    m_shownPath = m_model->filePath(index);
}

std::string FolderDialogView::BrowserScreen::controlText(int id) const
{
    // Only the tree's text is redirected; every other control keeps the QtScreen behaviour.
    if (id == CFolderDialog::FolderTree)
        return m_view.selectedPath().toStdString();
    return QtScreen::controlText(id);
}

void FolderDialogView::BrowserScreen::setControlText(int id, const std::string& text)
{
    if (id == CFolderDialog::FolderTree)
        m_view.selectPath(QString::fromStdString(text));
    else
        QtScreen::setControlText(id, text);
}
