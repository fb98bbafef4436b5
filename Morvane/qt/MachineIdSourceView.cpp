/*
 * Base of the machine-id source dialogs. The constructor attaches the logic to the screen, whose
 * onEnd marks the dialog ended and calls done. Subclasses add the controls, and addOkCancelButtons
 * gives them a right-aligned OK and Cancel row to place.
 */
#include "MachineIdSourceView.h"

#include "DialogViews.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

MachineIdSourceView::MachineIdSourceView(MachineIdSource& logic, QWidget* parent)
    : QDialog(parent), m_source(logic), m_screen(*this)
{
    m_screen.onEnd = [this](int result) {
        m_ended = true;
        done(result);
    };
    m_source.attach(&m_screen);
}

MachineIdSourceView::~MachineIdSourceView()
{
    m_source.attach(nullptr);
}

QHBoxLayout* MachineIdSourceView::addOkCancelButtons()
{
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    m_screen.addControl(MachineIdSource::OkButton, ok);
    m_screen.addControl(MachineIdSource::CancelButton, cancel);
    connect(ok, &QPushButton::clicked, this, [this] { m_source.OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_source.OnCancel(); });
    return buttons;
}

int MachineIdSourceView::run()
{
    m_source.OnInitDialog();
    FocusFirstEditableControl(*this);
    const int result = exec();
    // A result of QDialog::Rejected, that is 0, becomes the Cancel answer; any other result passed
    // to done is returned as is.
    return result == QDialog::Rejected ? MessageAnswer(MessageButton::Cancel) : result;
}

// Escape is the Cancel button.
void MachineIdSourceView::reject()
{
    m_source.OnCancel();
}

void MachineIdSourceView::closeEvent(QCloseEvent* event)
{
    // Until the logic has ended the dialog, a close is refused and left to OnClose to decide.
    if (m_ended) {
        event->accept();
        return;
    }
    event->ignore();
    m_source.OnClose();
}
