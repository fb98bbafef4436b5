/*
 * Lays out the package part of the options panel and extends the dialog's screen with tab bars and
 * list views. The screen's extra maps let the logic read and set a tab's index or a list's
 * selected row by control ID, and other controls fall back to QtScreen. The view connects each
 * button, the combo, the tab bar and the lists' double-clicks to MorvaneDlg handlers. It also
 * observes the logic's packageCombo, so that comboChanged copies its entries and selection into
 * the Qt combo box.
 */
#include "PackageManagementView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include <functional>

void MorvaneDlgScreen::addTabBar(int id, QTabBar* tabs)
{
    // The tab bar is also registered with QtScreen under the same ID, and the map entry makes
    // controlValue and setControlValue treat it as a tab bar first.
    m_tabBars[id] = tabs;
    addControl(id, tabs);
}

void MorvaneDlgScreen::addList(int id, ListCtrlPackageView* list)
{
    m_lists[id] = list;
    addControl(id, list);
}

int MorvaneDlgScreen::controlValue(int id) const
{
    // A tab bar reports its current index, and a null entry reads as tab 0.
    if (const auto tabs = m_tabBars.find(id); tabs != m_tabBars.end())
        return tabs->second ? tabs->second->currentIndex() : 0;
    if (const auto list = m_lists.find(id); list != m_lists.end()) {
        // A list reports the row of its first selected index, or -1 when nothing is selected or
        // the view is null.
        if (!list->second)
            return -1;
        const QModelIndexList selected = list->second->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    return QtScreen::controlValue(id);
}

void MorvaneDlgScreen::setControlValue(int id, int value)
{
    if (const auto tabs = m_tabBars.find(id); tabs != m_tabBars.end()) {
        if (tabs->second) {
            // Blocking signals keeps a change made by the logic from emitting currentChanged,
            // which would call ShowTab back into the logic.
            const QSignalBlocker blocker(tabs->second);
            tabs->second->setCurrentIndex(value);
        }
        return;
    }
    if (const auto list = m_lists.find(id); list != m_lists.end()) {
        ListCtrlPackageView* view = list->second;
        if (!view)
            return;
        // An out-of-range value such as -1 gives an invalid index and clears the selection, which
        // matches the -1 that controlValue returns for no selection.
        const QModelIndex row = view->model()->index(value, 0);
        if (row.isValid())
            view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        else
            view->selectionModel()->clear();
        return;
    }
    QtScreen::setControlValue(id, value);
}

PackageManagementView::PackageManagementView(MorvaneDlg& logic, MorvaneDlgScreen& screen, QWidget& panel)
    : m_logic(logic)
{
    auto* comboLabel = new QLabel(QObject::tr("Select Package:"), &panel);
    comboLabel->setGeometry(10, 22, 100, 22);
    m_combo = new QComboBox(&panel);
    m_combo->setGeometry(112, 22, 230, 22);
    m_combo->setAccessibleName(QObject::tr("Select Package"));
    comboLabel->setBuddy(m_combo);
    screen.addControl(MorvaneDlg::PackageCombo, m_combo);

    // Creates a translated button, connects its click to command, registers it with the screen
    // under id and returns it so that the caller can place it.
    const auto addButton = [&](int id, const char* caption, QWidget* parent, std::function<void()> command) {
        auto* button = new QPushButton(QObject::tr(caption), parent);
        // The button is the context object, so the connection ends when the button is destroyed.
        QObject::connect(button, &QPushButton::clicked, button, std::move(command));
        screen.addControl(id, button);
        return button;
    };
    // The package commands share their row by the width each caption needs.
    auto* packageRow = new QWidget(&panel);
    packageRow->setGeometry(10, 52, 468, 24);
    auto* packageLayout = new QHBoxLayout(packageRow);
    packageLayout->setContentsMargins(0, 0, 0, 0);
    packageLayout->setSpacing(4);
    packageLayout->addWidget(
        addButton(MorvaneDlg::NewPackageButton, "&New Package", packageRow, [this] { m_logic.OnNewPackage(); }));
    // Alt+D is the row command Delete's.
    packageLayout->addWidget(addButton(MorvaneDlg::DeletePackageButton, "Delete &Package", packageRow,
                                       [this] { m_logic.OnDeletePackage(); }));
    packageLayout->addWidget(addButton(MorvaneDlg::RestorePackagesButton, "Restore Packages", packageRow,
                                       [this] { m_logic.OnRestorePackages(); }));
    packageLayout->addWidget(addButton(MorvaneDlg::TemporaryPackageButton, "Temporary Package", packageRow,
                                       [this] { m_logic.OnTemporaryPackage(); }));

    auto* tabs = new QTabBar(&panel);
    // Tab 0 is the file list and tab 1 the registry list, and currentChanged passes these indexes
    // to ShowTab.
    tabs->addTab(QString::fromUtf8(MorvaneDlg::FileListTab));
    tabs->addTab(QString::fromUtf8(MorvaneDlg::RegistryListTab));
    tabs->setExpanding(false);
    tabs->setGeometry(10, 84, 468, 24);
    tabs->setAccessibleName(QObject::tr("Package Lists"));
    // A stop of the Tab walk, so that the keyboard can change the list shown.
    tabs->setFocusPolicy(Qt::StrongFocus);
    screen.addTabBar(MorvaneDlg::PackageTab, tabs);

    auto* files = new ListCtrlPackageView(logic.fileList, &panel);
    files->setAccessibleName(QString::fromUtf8(MorvaneDlg::FileListTab));
    auto* registry = new ListCtrlPackageView(logic.registryList, &panel);
    registry->setAccessibleName(QString::fromUtf8(MorvaneDlg::RegistryListTab));
    for (ListCtrlPackageView* list : {files, registry}) {
        // Both lists are given the same rectangle, so they lie one over the other.
        list->setGeometry(10, 108, 468, 136);
        // A double-click on a row does the same as the Update button.
        QObject::connect(list, &QAbstractItemView::doubleClicked, list, [this] { m_logic.OnUpdate(); });
    }
    screen.addList(MorvaneDlg::FileList, files);
    screen.addList(MorvaneDlg::RegistryList, registry);

    addButton(MorvaneDlg::AddButton, "&Add", &panel, [this] { m_logic.OnAdd(); })->setGeometry(10, 250, 114, 24);
    addButton(MorvaneDlg::DeleteButton, "&Delete", &panel, [this] { m_logic.OnDelete(); })
        ->setGeometry(128, 250, 114, 24);
    addButton(MorvaneDlg::UpdateButton, "&Update", &panel, [this] { m_logic.OnUpdate(); })
        ->setGeometry(246, 250, 114, 24);
    addButton(MorvaneDlg::RestoreListButton, "&Restore List", &panel, [this] { m_logic.OnRestoreList(); })
        ->setGeometry(364, 250, 114, 24);
    // The reset button is created at the Add button's place and then hidden, but it stays
    // registered with the screen under ResetButton.
    auto* reset = addButton(MorvaneDlg::ResetButton, "&Reset Config and packages", &panel, [this] { m_logic.OnReset(); });
    reset->setGeometry(10, 250, 114, 24);
    reset->hide();

    // The logic's combo is set first, so OnPackageSelected sees the new selection. The signal
    // blocker in comboChanged keeps its own updates from coming back here.
    QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int index) {
        m_logic.packageCombo.SetCurSel(index);
        m_logic.OnPackageSelected();
    });
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, [this](int index) { m_logic.ShowTab(index); });

    // Observation starts before the first comboChanged, so the Qt combo shows the logic's entries
    // from the start.
    m_logic.packageCombo.addObserver(this);
    comboChanged();
}

PackageManagementView::~PackageManagementView()
{
    // Stops observation so that packageCombo never notifies a destroyed view.
    m_logic.packageCombo.removeObserver(this);
}

void PackageManagementView::comboChanged()
{
    if (!m_combo)
        return;
    const SortedComboBox& entries = m_logic.packageCombo;
    // Blocks signals so that clearing, refilling and reselecting emit nothing back into the logic.
    const QSignalBlocker blocker(m_combo);
    // Items are rebuilt only when the count or any text differs. For example, entries {A, B}
    // against items {A, C} fail at index 1, so the combo is cleared and refilled.
    bool same = m_combo->count() == entries.GetCount();
    for (int index = 0; same && index < entries.GetCount(); ++index)
        same = m_combo->itemText(index) == QString::fromStdString(entries.GetLBText(index));
    if (!same) {
        m_combo->clear();
        for (int index = 0; index < entries.GetCount(); ++index)
            m_combo->addItem(QString::fromStdString(entries.GetLBText(index)));
    }
    // The selection is copied every time, even when the items are unchanged, and a GetCurSel of -1
    // leaves the combo with no current item.
    m_combo->setCurrentIndex(entries.GetCurSel());
}
