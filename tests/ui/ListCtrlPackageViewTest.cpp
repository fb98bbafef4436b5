/*
 * Tests the Qt view over a ListCtrlPackage: clicks on check boxes and names, disabled rows,
 * painted ticks, the empty-list text, and column sizing with tooltips. The fixture builds a
 * two-column list, wraps it in a view whose parent records the check-box events it is sent, and
 * shows it; tests then add rows and drive the view with synthetic mouse and help events. Click and
 * pixel positions come from the view's cellRect and ListCtrlPackage::CheckboxRect, so they follow
 * the geometry the view itself uses.
 */
#include "qt/ListCtrlPackageView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The parent of the list: keeps every check-box notification it is sent.
class NotifiedParent : public QWidget {
public:
    bool event(QEvent* event) override
    {
        // Only the registered check-box event is consumed and recorded as (row, column); every
        // other event goes on to QWidget so the parent still works as a widget.
        if (event->type() == ListCtrlPackageCheckboxEvent::registeredType()) {
            const auto* notification = static_cast<ListCtrlPackageCheckboxEvent*>(event);
            received.emplace_back(notification->row(), notification->column());
            return true;
        }
        return QWidget::event(event);
    }

    std::vector<std::pair<int, int>> received;
};

// The package list as the package dialog sets it up: a check box in column 0, the name in 1.
class ListCtrlPackageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.layoutName = "2col";
        list.fullRowSelect = true;
        list.InsertColumn(0, "Select", ColumnAlignment::Centre, 60);
        list.InsertColumn(1, "Package", ColumnAlignment::Left, 162);
        // The parent deletes the view; list is declared before parent, so it is destroyed after
        // the view that uses it.
        view = new ListCtrlPackageView(list, &parent);
        view->setGeometry(0, 0, 320, 200);
        parent.resize(320, 200);
        parent.show();
        // Waiting for exposure ensures later clicks and grabs hit a laid-out, painted window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    void addPackage(const char* name, int checked)
    {
        // Appends at the end, so rows are numbered in the order they are added.
        const int row = list.InsertItem(list.GetItemCount(), "");
        list.SetCheckbox(row, 0, checked);
        list.SetItemText(row, 1, name);
    }

    QPoint boxCentre(int row) const
    {
        const QRect cell = view->cellRect(row, 0);
        // CellRect takes right and bottom as left plus width and top plus height, one past the
        // last pixel, unlike QRect::right().
        const CellRect box = ListCtrlPackage::CheckboxRect(
            {cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()}, false);
        return QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }

    // Pixels of exactly this colour inside the box of a row, its frame left out.
    int pixelsInBox(int row, const QColor& colour) const
    {
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = view->cellRect(row, 0);
        const CellRect box = ListCtrlPackage::CheckboxRect(
            {cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()}, false);
        int count = 0;
        // Trimming 2 pixels on each side leaves only the inside of the box, so the frame's own
        // colour is not counted.
        for (int y = box.top + 2; y < box.bottom - 2; ++y)
            for (int x = box.left + 2; x < box.right - 2; ++x)
                count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        return count;
    }

    ListCtrlPackage list; // outlives the view
    NotifiedParent parent;
    ListCtrlPackageView* view = nullptr;
};

} // namespace

TEST_F(ListCtrlPackageViewTest, ClickingACheckBoxTogglesItAndNotifiesTheParent)
{
    addPackage("ab", 0);
    addPackage("cab", 0);
    QSignalSpy toggled(view, &ListCtrlPackageView::checkboxToggled);

    // Clicking row 1's box toggles only that row, notifies the parent once as (1, 0), emits
    // checkboxToggled with row 1 and column 0, and makes row 1 current.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxCentre(1));
    EXPECT_EQ(list.GetCheckbox(1, 0), 1);
    EXPECT_EQ(list.GetCheckbox(0, 0), 0);
    EXPECT_EQ(parent.received, (std::vector<std::pair<int, int>>{{1, 0}}));
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.at(0).at(0).toInt(), 1);
    EXPECT_EQ(toggled.at(0).at(1).toInt(), 0);
    EXPECT_EQ(view->currentIndex().row(), 1);

    // A second click unchecks it and sends a second notification.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxCentre(1));
    EXPECT_EQ(list.GetCheckbox(1, 0), 0);
    EXPECT_EQ(parent.received.size(), 2u);

    // The name beside it selects the row and toggles nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(0, 1).center());
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_EQ(list.GetCheckbox(0, 0), 0);
    EXPECT_EQ(parent.received.size(), 2u);
}

TEST_F(ListCtrlPackageViewTest, ADisabledRowIgnoresClicks)
{
    addPackage("first", 0);
    addPackage("locked", 1);
    list.SetEnabled(1, false);
    // Making row 0 current first gives the clicks on the disabled row a current row they must not
    // move.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(0, 1).center());
    ASSERT_EQ(view->currentIndex().row(), 0);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxCentre(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cellRect(1, 1).center());
    // Row 1 keeps its tick of 1 through both clicks.
    EXPECT_EQ(list.GetCheckbox(1, 0), 1);
    EXPECT_TRUE(parent.received.empty());
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST_F(ListCtrlPackageViewTest, PaintsTicksBlackForEnabledRowsAndGreyForDisabledOnes)
{
    addPackage("checked", 1);
    addPackage("unchecked", 0);
    addPackage("disabled", 1);
    list.SetEnabled(2, false);
    const QColor black(0, 0, 0);
    const QColor grey = view->palette().color(QPalette::Disabled, QPalette::Text);
    // With a black disabled text colour the two counts could not be told apart, so the test stops
    // there.
    ASSERT_NE(grey.rgb(), black.rgb());

    EXPECT_GT(pixelsInBox(0, black), 0);
    EXPECT_EQ(pixelsInBox(1, black), 0);
    // An unchecked box holds neither colour inside its frame.
    EXPECT_EQ(pixelsInBox(1, grey), 0);
    EXPECT_GT(pixelsInBox(2, grey), 0);
    EXPECT_EQ(pixelsInBox(2, black), 0);
}

TEST_F(ListCtrlPackageViewTest, AnEmptyListPaintsItsTextCentredAndWrappedBelowTheHeader)
{
    const auto textBounds = [this] {
        const QImage image = view->viewport()->grab().toImage();
        QRect bounds;
        // Every pixel with lightness below 128 counts as text, so bounds is the smallest rectangle
        // holding them all and stays invalid when there are none.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 128)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QFontMetrics metrics(view->font());
    const QString text = QString::fromUtf8(ListCtrlPackage::EmptyListText);

    // 60 pixels wider than the text, so it fits on one line.
    view->setGeometry(0, 0, metrics.horizontalAdvance(text) + 60, 200);
    QRect bounds = textBounds();
    ASSERT_TRUE(bounds.isValid());
    EXPECT_GE(bounds.top(), 10);
    EXPECT_LE(bounds.height(), metrics.height());
    // Within 4 pixels of the font's advance, so the one line is neither clipped nor wrapped.
    EXPECT_NEAR(bounds.width(), metrics.horizontalAdvance(text), 4);
    EXPECT_NEAR(bounds.center().x(), view->viewport()->width() / 2, 3);

    // Too narrow for one line: the text wraps, still centred.
    view->setGeometry(0, 0, metrics.horizontalAdvance(text) / 2 + 20, 200);
    bounds = textBounds();
    ASSERT_TRUE(bounds.isValid());
    EXPECT_GT(bounds.height(), metrics.height());
    EXPECT_NEAR(bounds.center().x(), view->viewport()->width() / 2, 3);

    // A row with nothing in it takes the text away.
    list.InsertItem(0, "");
    // Even a row with empty text takes the empty-list text away, and deleting every row brings it
    // back.
    EXPECT_FALSE(textBounds().isValid());
    list.DeleteAllItems();
    EXPECT_TRUE(textBounds().isValid());
}

TEST_F(ListCtrlPackageViewTest, ColumnsFitTheirHeadingsAndCellsAndTheWidestGivesWayWithItsWholeTextAsTooltip)
{
    const QString folder = "C:\\var\\lib\\an application with a long name\\and its logs\\of last year\\";
    const QString format = "Current_Morvane.ini";
    ListCtrlPackage rules;
    rules.fullRowSelect = true;
    // Column 0 has no heading and width 0, and the view must keep it at 0.
    rules.InsertColumn(0, "", ColumnAlignment::Centre, 0);
    rules.InsertColumn(1, "Files Num", ColumnAlignment::Centre, 60);
    rules.InsertColumn(2, "Recursive", ColumnAlignment::Centre, 60);
    rules.InsertColumn(3, "Folder", ColumnAlignment::Left, 240);
    rules.InsertColumn(4, "File Format", ColumnAlignment::Left, 94);
    QWidget window;
    auto* table = new ListCtrlPackageView(rules, &window);
    table->setGeometry(0, 0, 468, 136);
    window.resize(468, 136);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int row = rules.InsertItem(0, "");
    rules.SetItemText(row, 1, "3");
    rules.SetItemText(row, 3, folder.toStdString());
    rules.SetItemText(row, 4, format.toStdString());

    const QHeaderView* header = table->header();
    const QFontMetrics metrics = table->fontMetrics();
    EXPECT_EQ(header->sectionSize(0), 0);
    // Columns 1, 2 and 4 must be no narrower than their heading or the width they were given.
    for (int column : {1, 2, 4}) {
        SCOPED_TRACE(column);
        const QString heading = QString::fromStdString(rules.GetColumnHeading(column));
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(heading));
        EXPECT_GE(header->sectionSize(column), rules.GetColumnWidth(column));
    }
    EXPECT_GE(header->sectionSize(4), metrics.horizontalAdvance(format));
    // Column 4 ends inside the viewport, so the folder column 3 is the one cut to make room, below
    // its text's width.
    EXPECT_LE(header->sectionPosition(4) + header->sectionSize(4), table->viewport()->width());
    EXPECT_LT(header->sectionSize(3), metrics.horizontalAdvance(folder));

    const QRect cell = table->cellRect(row, 3);
    // A tooltip help event at the centre of the cut folder cell; the view must answer with the
    // cell's whole text.
    QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), folder);
    // Hidden so the tooltip does not stay up into later tests.
    QToolTip::hideText();
}
