/*
 * Builds the package dialog around a ListCtrlPackageView of the logic's list, plus OK and Cancel.
 * Each control is registered with the screen under its logic id, and the logic is attached to that
 * screen so it can drive the controls and end the dialog, whose onEnd calls done. run initialises
 * the logic before sizing the list and running the dialog modally. Mouse presses in the list's
 * viewport reach the logic through an event filter before the list sees them, and the destructor
 * detaches the logic.
 */
#include "ListPackageView.h"

#include "DialogViews.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ListPackageView::ListPackageView(ListPackage& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_screen(*this)
{
    auto* layout = new QVBoxLayout(this);
    // The list's check-box notifications go to the dialog, which leaves them alone.
    m_list = new ListCtrlPackageView(m_logic.list, this);
    m_list->setMinimumSize(240, 260);
    m_list->setAccessibleName(tr("Packages"));
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { m_logic.OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { m_logic.OnCancel(); });

    m_screen.addControl(ListPackage::PackageList, m_list);
    m_screen.addControl(ListPackage::OkButton, buttons->button(QDialogButtonBox::Ok));
    m_screen.addControl(ListPackage::CancelButton, buttons->button(QDialogButtonBox::Cancel));
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

ListPackageView::~ListPackageView()
{
    // Detached first, so the logic holds no pointer to the screen member that is destroyed after
    // this body.
    m_logic.attach(nullptr);
}

int ListPackageView::run()
{
    m_logic.OnInitDialog();
    FocusFirstEditableControl(*this);
    // Wide enough for the names listed, and for names of 25 characters in the last column.
    const int names = m_list->naturalWidth() +
                      std::max(0, fontMetrics().averageCharWidth() * 25 -
                                      m_list->header()->sectionSize(m_list->header()->count() - 1));
    // Example: a natural width of 300, an average character of 7 and a last column of 100 give
    // names = 300 + (175 - 100) = 375, which wins unless the minimum set above is larger.
    m_list->setMinimumWidth(std::max({m_list->minimumWidth(), m_list->naturalWidth(), names}));
    return exec();
}

void ListPackageView::reject()
{
    m_logic.OnCancel();
}

bool ListPackageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_logic.OnListClicked();
    // The base result is returned, so the click still goes on to the list.
    return QDialog::eventFilter(watched, event);
}
