/*
 * Builds the New Package dialog as a label, a name field and an OK/Cancel box, and passes every
 * user action to the NewPackage logic. The constructor registers each control with the QtScreen
 * under the logic's IDs and attaches that screen, so the logic reads and drives the controls by ID
 * and ends the dialog through onEnd. The destructor detaches the screen again. run() initialises
 * the logic before the modal loop starts.
 */
#include "NewPackageView.h"

#include "DialogViews.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <cstddef>

namespace {

// Refuses typing that would make the text longer than its limit in bytes.
class ByteLimit : public QValidator {
public:
    ByteLimit(std::size_t limit, QObject* parent) : QValidator(parent), m_limit(limit) {}

    State validate(QString& input, int&) const override
    {
        // Counts UTF-8 bytes, not characters, and never answers Intermediate: with a limit of 10,
        // nine 'a' plus 'é' make 11 bytes, so that keystroke is refused.
        return static_cast<std::size_t>(input.toUtf8().size()) <= m_limit ? Acceptable : Invalid;
    }

private:
    std::size_t m_limit;
};

} // namespace

NewPackageView::NewPackageView(NewPackage& logic, QWidget* parent) : QDialog(parent), m_logic(logic), m_screen(*this)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Package Name"));
    layout->addWidget(label);
    auto* name = new QLineEdit;
    name->setAccessibleName(tr("Package Name"));
    label->setBuddy(name);
    name->setValidator(new ByteLimit(NewPackage::NameLimit, name));
    name->setMinimumWidth(220);
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(name, &QLineEdit::textChanged, this, [this] { m_logic.OnNameChanged(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { m_logic.OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { m_logic.OnCancel(); });

    m_screen.addControl(NewPackage::PackageNameField, name);
    m_screen.addControl(NewPackage::OkButton, buttons->button(QDialogButtonBox::Ok));
    m_screen.addControl(NewPackage::CancelButton, buttons->button(QDialogButtonBox::Cancel));
    // The logic ends the dialog through the screen, and done() leaves the exec() loop of run()
    // with that result.
    m_screen.onEnd = [this](int result) { done(result); };
    m_logic.attach(&m_screen);
}

NewPackageView::~NewPackageView()
{
    // Detaching keeps the logic from reaching the screen of a destroyed dialog.
    m_logic.attach(nullptr);
}

int NewPackageView::run()
{
    m_logic.OnInitDialog();
    FocusFirstEditableControl(*this);
    return exec();
}

void NewPackageView::reject()
{
    // QDialog::reject is not called, so Escape and the close box leave the dialog open unless the
    // logic ends it through onEnd.
    m_logic.OnCancel();
}
