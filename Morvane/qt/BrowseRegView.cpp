/*
 * Shows the registry browser over its BrowseReg logic: a tree that the logic's items fill, a path
 * field, and OK and Cancel, with a value list and a splitter button registered for their ids but
 * hidden. Icons are painted in code into 16-pixel pixmaps, one per image index. The logic keeps
 * its items as a flat list whose indices are their identities; showItems appends tree rows for any
 * items added since the last call, so that list must only grow. Selecting a row hands its index to
 * the logic, and the view then shows whatever the logic added and expands the row.
 */
#include "BrowseRegView.h"

#include "DialogViews.h"
#include "PathField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each tree row keeps its index in the logic's item list under this role.
constexpr int ItemRole = Qt::UserRole;
constexpr int ImageSize = 16;

// Draws a folder in a 16-pixel square: tab and back first, then either the closed front or a
// slanted open flap over it.
void drawFolder(QPainter& painter, bool open)
{
    const QColor paper(0xF5, 0xC8, 0x42);
    const QColor edge(0xB0, 0x84, 0x10);
    painter.setPen(edge);
    painter.setBrush(paper.darker(110));
    painter.drawRect(1, 3, 6, 2);
    painter.drawRect(1, 4, 13, 10);
    if (open) {
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 14.5);
        flap.lineTo(1.5, 14.5);
        flap.closeSubpath();
        painter.setBrush(paper.lighter(115));
        painter.drawPath(flap);
    } else {
        painter.setBrush(paper);
        painter.drawRect(1, 6, 13, 8);
    }
}

void drawComputer(QPainter& painter)
{
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
    painter.drawRect(1, 1, 13, 9);
    painter.setBrush(QColor(0x30, 0x70, 0xC0));
    painter.drawRect(3, 3, 9, 5);
    painter.setBrush(QColor(0xD8, 0xD8, 0xD8));
    painter.drawRect(6, 10, 3, 2);
    painter.drawRect(2, 12, 11, 2);
}

void drawValue(QPainter& painter, const QString& text, const QColor& colour)
{
    painter.setPen(QColor(0x70, 0x70, 0x70));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 1, 15, 13);
    QFont font = painter.font();
    // Text longer than two characters gets 6-pixel type so it can wrap onto two lines within the
    // square; shorter text gets 9 pixels.
    font.setPixelSize(text.size() > 2 ? 6 : 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 1, 16, 14), Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace

// Any image index without a case of its own falls to the default, so every index gets some pixmap.
QPixmap BrowseRegView::image(int which)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (which) {
    case BrowseReg::ClosedFolder:
        drawFolder(painter, false);
        break;
    case BrowseReg::OpenFolder:
        drawFolder(painter, true);
        break;
    case BrowseReg::Computer:
        drawComputer(painter);
        break;
    case BrowseReg::TextValue:
        drawValue(painter, QStringLiteral("ab"), QColor(0xC0, 0x20, 0x20));
        break;
    default:
        drawValue(painter, QStringLiteral("011 110"), QColor(0x20, 0x50, 0xB0));
        break;
    }
    return pixmap;
}

BrowseRegView::BrowseRegView(BrowseReg& logic, QWidget* parent) : QDialog(parent), m_logic(logic), m_screen(*this)
{
    resize(420, 460);
    // Each image index is drawn once up front; icon() indexes m_images by the items' image numbers
    // without a range check, so those must stay below its size.
    for (std::size_t which = 0; which < m_images.size(); ++which)
        m_images[which] = image(static_cast<int>(which));

    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setMouseTracking(true);
    m_tree->setIconSize(QSize(ImageSize, ImageSize));
    m_tree->setAccessibleName(tr("Registry"));
    auto* path = new PathField;
    path->setAccessibleName(tr("Registry Path"));
    auto* values = new QListWidget;
    // The value list and splitter exist so the logic can reach their ids, but they start hidden.
    values->hide();
    auto* splitter = new QPushButton(tr("Splitter"));
    splitter->hide();
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(values);
    layout->addWidget(splitter);
    layout->addWidget(path);
    layout->addLayout(buttons);

    m_screen.addControl(BrowseReg::RegistryTree, m_tree);
    m_screen.addControl(BrowseReg::PathField, path);
    m_screen.addControl(BrowseReg::ValueList, values);
    m_screen.addControl(BrowseReg::SplitterButton, splitter);
    m_screen.addControl(BrowseReg::OkButton, ok);
    m_screen.addControl(BrowseReg::CancelButton, cancel);

    // The selection, not the current item: the tree makes its first item current when it takes
    // the focus, and the browser opens with nothing selected.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
        if (selected.isEmpty())
            return;
        // The stored index leads back to the logic's item; after the logic hears of it, showItems
        // appends any items it added and expands the row.
        const int item = selected.first()->data(0, ItemRole).toInt();
        m_logic.OnSelChanged(item);
        showItems(item);
    });
    connect(ok, &QPushButton::clicked, this, [this] { m_logic.OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic.OnCancel(); });
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

BrowseRegView::~BrowseRegView()
{
    m_logic.attach(nullptr);
}

int BrowseRegView::run()
{
    m_logic.OnInitDialog();
    // -1 selects no row, so this only creates rows for the items OnInitDialog made.
    showItems(-1);
    // No current item either, so that the tree, given the focus, marks none.
    m_tree->setCurrentItem(nullptr);
    FocusFirstEditableControl(*this);
    const int result = exec();
    return result == QDialog::Rejected ? MessageAnswer(MessageButton::Cancel) : result;
}

void BrowseRegView::reject()
{
    m_logic.OnCancel();
}

QTreeWidgetItem* BrowseRegView::treeItem(int item) const
{
    // Any index outside the rows made so far, a negative parent among them, gives null, which
    // showItems reads as a top-level item.
    return item >= 0 && item < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(item)] : nullptr;
}

QIcon BrowseRegView::icon(const BrowseReg::TreeItem& item) const
{
    // The selected image is added to the same icon, so the tree switches pictures itself as the
    // selection moves.
    QIcon icon(m_images[static_cast<std::size_t>(item.image)]);
    icon.addPixmap(m_images[static_cast<std::size_t>(item.selectedImage)], QIcon::Selected);
    return icon;
}

void BrowseRegView::showItems(int selected)
{
    const std::vector<BrowseReg::TreeItem>& items = m_logic.items();
    const std::size_t shown = m_items.size();
    // Only items past the rows already made are added; a parent must come before its children in
    // the list, or treeItem finds no row and the child lands at the top level.
    for (std::size_t index = shown; index < items.size(); ++index) {
        const BrowseReg::TreeItem& item = items[index];
        QTreeWidgetItem* parent = treeItem(item.parent);
        auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        row->setText(0, QString::fromStdString(item.text));
        row->setIcon(0, icon(item));
        row->setData(0, ItemRole, static_cast<int>(index));
        m_items.push_back(row);
    }
    if (QTreeWidgetItem* row = treeItem(selected)) {
        // The icon is set again from the item, so a change of image the logic made on selection
        // shows.
        row->setIcon(0, icon(items[static_cast<std::size_t>(selected)]));
        row->setExpanded(true);
    }
}
