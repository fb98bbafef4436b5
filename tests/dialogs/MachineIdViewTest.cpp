#include "ViewedDialog.h"
#include "qt/MachineIdView.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(MachineIdView, OKWithoutASourceIsRefusedAndCancelAsksBeforeItEnds)
{
    ViewedDialog<MachineId, MachineIdView> d;
    MachineIdView& view = d.view;
    ScriptedMessageBoxes& boxes = d.boxes;
    auto* ok = d.control<QPushButton>(MachineId::OkButton);
    auto* cancel = d.control<QPushButton>(MachineId::CancelButton);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    QTimer::singleShot(0, &view, [&] {
        ok->click();
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"A unique machine ID is required."});
        EXPECT_TRUE(view.isVisible());
        boxes.setNextAnswer(box::AnswerYes);
        cancel->click();
    });
    EXPECT_EQ(view.run(), 2);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Unique Machine ID"));
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].caption, "Confirmation");
}

} // namespace
