// A read-only field for a path: shown whole when it fits, otherwise cut in the middle so that
// both its drive and its last folders stay in sight, with the whole path as tooltip.
#pragma once

#include <QLineEdit>

class PathField : public QLineEdit {
    Q_OBJECT

public:
    explicit PathField(QWidget* parent = nullptr);

    // Whether the text is shown cut.
    bool elided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textArea() const;
};
