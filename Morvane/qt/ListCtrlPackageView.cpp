/*
 * Shows a ListCtrlPackage as a Qt tree view without a tree: an item model reads rows, columns,
 * texts, headings and tooltips from the list, and a delegate paints each cell with the list's
 * colours, bold flag, image or checkbox. The view observes the list: a changed cell repaints that
 * cell and refits the columns, and a changed table resets the model and reapplies the column
 * setup. Left clicks go to the list first, which may swallow them, and a checkbox click is passed
 * on both as a custom event to the parent widget and as a signal. The view also hands the
 * palette's colours to the list and fits each column to its content.
 */
#include "ListCtrlPackageView.h"

#include "platform/WindowDirectory.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

namespace {

QColor toQColor(Colour colour)
{
    // The list keeps red in the lowest byte, then green, then blue; 0x00FF8040 becomes red 0x40,
    // green 0x80, blue 0xFF.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

Colour toColour(const QColor& colour)
{
    return MakeColour(colour.red(), colour.green(), colour.blue());
}

Qt::Alignment toQtAlignment(ColumnAlignment alignment)
{
    // Left, and any value the switch does not list, align left.
    switch (alignment) {
    case ColumnAlignment::Centre:
        return Qt::AlignHCenter;
    case ColumnAlignment::Right:
        return Qt::AlignRight;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

constexpr int TextMargin = 2;

// A sunken box with, when checked, a tick of seven short strokes.
void paintCheckbox(QPainter& painter, const QRect& box, bool checked, const QColor& tick, const QPalette& palette)
{
    qDrawWinPanel(&painter, box, palette, true, &palette.brush(QPalette::Base));
    if (!checked)
        return;
    // The tick grows in whole steps with the box: scale is (height - 4) / 9 but at least 1, so a
    // 13-pixel box draws 1-pixel strokes and a 22-pixel box 2-pixel ones.
    const int scale = std::max(1, (box.height() - 4) / 9);
    // The seven strokes are centred on the box; for scale 1 they start (7 * 1) / 2 = 3 pixels left
    // of the centre and (5 * 1) / 2 = 2 pixels above it.
    const int left = box.center().x() - (7 * scale) / 2;
    const int top = box.center().y() - (5 * scale) / 2;
    // Each stroke is one scale wide and three scales tall, lowered by its offset in scales.
    static constexpr int strokeOffsets[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int stroke = 0; stroke < 7; ++stroke)
        painter.fillRect(left + stroke * scale, top + strokeOffsets[stroke] * scale, scale, 3 * scale, tick);
}

} // namespace

// The table of a ListCtrlPackage as the item view reads it.
class ListCtrlPackageItemModel : public QAbstractTableModel {
public:
    explicit ListCtrlPackageItemModel(ListCtrlPackage& list) : m_list(list) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table: only the invisible root has children, so any valid parent gives no rows or
        // columns.
        return parent.isValid() ? 0 : m_list.GetItemCount();
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_list.GetColumnCount();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_list.GetItemText(index.row(), index.column()));
        if (role == Qt::ToolTipRole) {
            const CellData* cell = m_list.GetCellData(index.row(), index.column());
            if (cell && !cell->tooltipText.empty())
                return QString::fromStdString(cell->tooltipText);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_list.GetColumnHeading(section));
        // Headings take the alignment the list gives each column, always centred vertically.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(toQtAlignment(m_list.GetColumnAlignment(section)) | Qt::AlignVCenter);
        return {};
    }

    // A reset with nothing between its two calls makes the view read the whole table again, counts
    // included.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

    void refreshCell(int row, int column)
    {
        const QModelIndex changed = index(row, column);
        // The index is made from the current counts, so a cell outside them gives an invalid
        // index.
        emit dataChanged(changed, changed);
    }

private:
    ListCtrlPackage& m_list;
};

namespace {

// Paints every cell by the list's drawing rules.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ListCtrlPackageView& view) : QStyledItemDelegate(&view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ListCtrlPackage& list = m_view.list();
        const int row = index.row();
        const int column = index.column();
        const CellData* cell = list.GetCellData(row, column);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The list picks the colours from whether the cell is selected and whether the view has
        // the focus.
        const CellColours colours = list.DrawingColours(row, column, selected, m_view.hasFocus());
        const QRect rect = option.rect;
        const QString text = QString::fromStdString(list.GetItemText(row, column));

        painter->save();
        painter->fillRect(rect, toQColor(colours.background));
        QFont font = option.font;
        if (cell && cell->bold)
            font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->setPen(toQColor(colours.text));

        // A checkState of 0 or more marks a checkbox cell, 1 being ticked; such a cell shows no
        // image, and its text is left-aligned beside the box.
        if (cell && cell->checkState >= 0) {
            // The cell goes to the list as left, top, left + width and top + height, its far edges
            // one past Qt's inclusive right() and bottom().
            const CellRect box = ListCtrlPackage::CheckboxRect(
                {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()}, !text.isEmpty());
            paintCheckbox(*painter, QRect(box.left, box.top, box.width(), box.height()), cell->checkState == 1,
                          toQColor(list.TickColour(row)), option.palette);
            if (!text.isEmpty()) {
                const int left = ListCtrlPackage::CheckboxTextLeft(box);
                // rect.right() + 1 is the cell's far edge; when the text would start past it, the
                // width is 0 and nothing is drawn.
                const QRect textRect(left, rect.top(), std::max(0, rect.right() + 1 - left), rect.height());
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                  painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
            }
        } else {
            int left = rect.left() + TextMargin;
            // An image index the view has no pixmap for draws as if the cell had no image.
            if (cell && cell->image >= 0) {
                if (const QPixmap* image = m_view.image(cell->image)) {
                    painter->drawPixmap(left, rect.top() + (rect.height() - image->height()) / 2, *image);
                    left += image->width() + TextMargin;
                }
            }
            // The text ends one margin short of the cell's far edge; a negative room is held at 0.
            const QRect textRect(left, rect.top(), std::max(0, rect.right() + 1 - TextMargin - left), rect.height());
            // Cut in the middle, so that both ends of a path stay in sight; the whole text is
            // the cell's tooltip.
            painter->drawText(textRect,
                              toQtAlignment(list.DrawingAlignment(column)) | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(text, Qt::ElideMiddle, textRect.width()));
        }
        painter->restore();
    }

private:
    ListCtrlPackageView& m_view;
};

} // namespace

ListCtrlPackageCheckboxEvent::ListCtrlPackageCheckboxEvent(int row, int column)
    : QEvent(registeredType()), m_row(row), m_column(column)
{
}

QEvent::Type ListCtrlPackageCheckboxEvent::registeredType()
{
    // Registered once, on first use, so every checkbox event in the run shares one type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

unsigned ListCtrlPackageCheckboxEvent::registeredMessage()
{
    // The platform message is likewise registered once under the list's name for it and kept.
    static const unsigned message = platform::registerWindowMessage(ListCtrlPackage::CheckboxClickedMessage);
    return message;
}

ListCtrlPackageView::ListCtrlPackageView(ListCtrlPackage& list, QWidget* parent)
    : QTreeView(parent), m_list(list), m_model(std::make_unique<ListCtrlPackageItemModel>(list))
{
    setModel(m_model.get());
    // The delegate is parented to the view, which deletes it.
    setItemDelegate(new CellDelegate(*this));
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // The colours reach the list before the columns are first fitted.
    takeSystemColours();
    applyColumns();
    // The view starts observing only once model, delegate, colours and columns are in place.
    m_list.addObserver(this);
}

ListCtrlPackageView::~ListCtrlPackageView()
{
    // The model is detached before the m_model member is destroyed, which happens before the base
    // view's own destructor runs.
    m_list.removeObserver(this);
    setModel(nullptr);
}

void ListCtrlPackageView::setImages(std::vector<QPixmap> images)
{
    m_images = std::move(images);
    viewport()->update();
}

const QPixmap* ListCtrlPackageView::image(int index) const
{
    // Any index outside the images, the negative one of a cell without an image among them, gives
    // null.
    return index >= 0 && index < static_cast<int>(m_images.size()) ? &m_images[index] : nullptr;
}

QRect ListCtrlPackageView::cellRect(int row, int column) const
{
    return visualRect(m_model->index(row, column));
}

bool ListCtrlPackageView::viewportEvent(QEvent* event)
{
    // For a cell without tooltip text of its own, the full text shows only when it is wider than
    // its column, and the event is taken either way so the base view adds nothing.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const CellData* cell = index.isValid() ? m_list.GetCellData(index.row(), index.column()) : nullptr;
        if (cell && cell->tooltipText.empty()) {
            const QString text = QString::fromStdString(m_list.GetItemText(index.row(), index.column()));
            // Text needing 180 pixels in a 150-pixel column shows its tooltip; in a 200-pixel
            // column any shown tooltip is hidden.
            if (textWidth(index.row(), index.column()) > header()->sectionSize(index.column()))
                QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void ListCtrlPackageView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // A new width changes the space the columns may take, so they are fitted again.
    fitColumns();
}

int ListCtrlPackageView::textWidth(int row, int column) const
{
    const QString text = QString::fromStdString(m_list.GetItemText(row, column));
    // Empty text takes no room, not even its margin.
    const int advance = text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + TextMargin;
    const CellData* cell = m_list.GetCellData(row, column);
    if (cell && cell->checkState >= 0) {
        // The box is sized from the row height, at least the font height plus 4; only its width
        // and where the text starts are used here.
        const int height = std::max(rowHeight(model()->index(row, column)), fontMetrics().height() + 4);
        const CellRect box = ListCtrlPackage::CheckboxRect({0, 0, 0, height}, !text.isEmpty());
        // A box without text needs its width and a margin on each side; with text, the text start
        // plus the text's advance.
        return text.isEmpty() ? box.width() + 2 * TextMargin : ListCtrlPackage::CheckboxTextLeft(box) + advance;
    }
    const QPixmap* picture = cell ? image(cell->image) : nullptr;
    // Text 100 pixels wide with a 16-pixel image needs 2 * 2 + 102 + 16 + 2 = 124 pixels.
    return 2 * TextMargin + advance + (picture ? picture->width() + TextMargin : 0);
}

std::vector<int> ListCtrlPackageView::naturalColumnWidths() const
{
    const int columns = m_list.GetColumnCount();
    // Room around a heading: the style's header margin on both sides plus 4 more.
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 4;
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    for (int column = 0; column < columns; ++column) {
        // A column the list gives no width stays out of sight.
        const int described = m_list.GetColumnWidth(column);
        if (described <= 0)
            continue;
        // A column is as wide as the largest of its described width, its heading and each of its
        // cells, so it never ends narrower than described.
        int width = std::max(described, header()->fontMetrics().horizontalAdvance(
                                            QString::fromStdString(m_list.GetColumnHeading(column))) + headerMargin);
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            width = std::max(width, textWidth(row, column));
        widths[static_cast<std::size_t>(column)] = width;
    }
    return widths;
}

int ListCtrlPackageView::naturalWidth() const
{
    const std::vector<int> widths = naturalColumnWidths();
    // Both sides of the frame and a scroll bar's width are counted whether or not the scroll bar
    // shows.
    int total = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int width : widths)
        total += width;
    return total;
}

// Each column is as wide as the list describes it, its heading and its cells need; when they
// do not all fit, the column described widest gives way, and its cells show their ends.
void ListCtrlPackageView::fitColumns()
{
    std::vector<int> widths = naturalColumnWidths();
    if (widths.empty())
        return;
    int widest = 0;
    int total = 0;
    for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
        total += widths[static_cast<std::size_t>(column)];
        // Only a strictly wider description replaces the column held, so a tie keeps the earlier
        // one.
        if (m_list.GetColumnWidth(column) > m_list.GetColumnWidth(widest))
            widest = column;
    }
    // The space for the columns, found the same way as in naturalWidth.
    const int available = width() - 2 * frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int& giving = widths[static_cast<std::size_t>(widest)];
    if (total > available) {
        const int heading = header()->fontMetrics().horizontalAdvance(
                                QString::fromStdString(m_list.GetColumnHeading(widest))) +
                            2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 4;
        // The column described widest takes the whole overflow but not below its heading: a total
        // of 700 in 600 leaves a 300-pixel column 200 wide, unless its heading needs more. The
        // others keep their widths, so the table may still be too wide and scroll.
        giving = std::max(heading, giving - (total - available));
    }
    // A column the list gives no width was left at 0 and so gets no width here.
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        header()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
}

void ListCtrlPackageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point.y());
    // A click below the last row gives row -1 and column -1, which the list is still told of.
    const int column = row < 0 ? -1 : header()->logicalIndexAt(point.x());
    // When the list ignores a click the base view never sees it, so neither the selection nor the
    // current item moves.
    if (m_list.OnLeftButtonDown(row, column) == ClickOutcome::Ignored) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ListCtrlPackageView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // Only an empty list paints over the viewport, leaving a 10-pixel strip at the top and
    // centring the list's empty text below it.
    if (m_list.GetItemCount() != 0)
        return;
    QPainter painter(viewport());
    QRect area = viewport()->rect();
    area.setTop(area.top() + 10);
    painter.fillRect(area, toQColor(m_list.GetColours().window));
    painter.setPen(toQColor(m_list.GetColours().windowText));
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromUtf8(ListCtrlPackage::EmptyListText));
}

void ListCtrlPackageView::changeEvent(QEvent* event)
{
    // A new palette or style may bring new system colours; they reach the list before the base
    // handles the change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        takeSystemColours();
    QTreeView::changeEvent(event);
}

void ListCtrlPackageView::cellChanged(int row, int column)
{
    m_model->refreshCell(row, column);
    // A changed cell may need a wider or narrower column, so widths are worked out again each
    // time.
    fitColumns();
}

void ListCtrlPackageView::tableChanged()
{
    m_model->refresh();
    applyColumns();
}

void ListCtrlPackageView::checkboxClicked(int row, int column)
{
    // The parent gets the event first and at once; the signal follows for other listeners, and it
    // alone is sent when there is no parent.
    if (QWidget* owner = parentWidget()) {
        ListCtrlPackageCheckboxEvent notification(row, column);
        QCoreApplication::sendEvent(owner, &notification);
    }
    emit checkboxToggled(row, column);
}

void ListCtrlPackageView::takeSystemColours()
{
    const QPalette colours = palette();
    ListColours system;
    system.windowText = toColour(colours.color(QPalette::Active, QPalette::Text));
    system.window = toColour(colours.color(QPalette::Active, QPalette::Base));
    system.highlight = toColour(colours.color(QPalette::Active, QPalette::Highlight));
    system.highlightText = toColour(colours.color(QPalette::Active, QPalette::HighlightedText));
    system.buttonFace = toColour(colours.color(QPalette::Active, QPalette::Button));
    // Grey text comes from the palette's disabled text colour; the other colours are the active
    // ones.
    system.grayText = toColour(colours.color(QPalette::Disabled, QPalette::Text));
    // The list is only told when a colour differs, so an unchanged palette causes no call into it.
    if (system != m_list.GetColours())
        m_list.SetColours(system);
}

void ListCtrlPackageView::applyColumns()
{
    // fullRowSelect decides whether a click selects the row or the cell and whether the focus
    // frame spans every column.
    setSelectionBehavior(m_list.fullRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setAllColumnsShowFocus(m_list.fullRowSelect);
    fitColumns();
}

// Finds the row from y alone: it probes at the left edge of the first column with any part at or
// right of 0, that edge held at 0 when scrolled left. A zero-width column, or one scrolled fully
// out to the left, is passed over, and a y outside every row gives -1.
int ListCtrlPackageView::rowAt(int y) const
{
    for (int column = 0; column < m_list.GetColumnCount(); ++column) {
        const int x = std::max(0, header()->sectionViewportPosition(column));
        if (x < header()->sectionViewportPosition(column) + header()->sectionSize(column)) {
            const QModelIndex index = indexAt(QPoint(x, y));
            return index.isValid() ? index.row() : -1;
        }
    }
    return -1;
}
