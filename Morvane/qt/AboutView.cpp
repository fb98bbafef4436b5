/*
 * Builds the About box around its AboutDlg logic: a fixed text, a read-only version field the
 * logic fills through the screen by its id, and an OK button. The constructor registers the field
 * and attaches the screen, run initialises the logic before the window shows, and the destructor
 * detaches the screen again so the logic is left without one once the view is gone.
 */
#include "AboutView.h"

#include "DialogViews.h"
#include "MessageBoxService.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AboutView::AboutView(AboutDlg& logic, QWidget* parent) : QDialog(parent), m_logic(logic), m_screen(*this)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Morvane")));
    layout->addWidget(new QLabel(tr("Collects the data needed to analyse a problem on this machine.")));
    auto* version = new QLineEdit;
    version->setReadOnly(true);
    version->setAccessibleName(tr("Version"));
    layout->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_screen.addControl(AboutDlg::VersionField, version);
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

AboutView::~AboutView()
{
    m_logic.attach(nullptr);
}

int AboutView::run()
{
    m_logic.OnInitDialog();
    FocusFirstEditableControl(*this);
    const int result = exec();
    // Escape or the close button give Rejected, which becomes the Cancel answer; any other result
    // passes through as the logic ended it.
    return result == QDialog::Rejected ? MessageAnswer(MessageButton::Cancel) : result;
}
