#pragma once

#include <QDialog>
#include <QString>

namespace zentora::gui {

enum class ParagraphWindowMode { Browse, Select };

// The paragraph library. In Select mode the caller reads the result after exec() returns.
class TFrmGetComment : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGetComment(ParagraphWindowMode mode, QWidget* parent = nullptr);

    bool paragraphChosen() const { return chosen_; }
    // The chosen paragraph's stored rich text, unchanged.
    QString chosenRichText() const { return chosenText_; }

private:
    bool chosen_ = false;
    QString chosenText_;
};

} // namespace zentora::gui
