#pragma once

#include <QGroupBox>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace zentora {
class DataTable;
class TDM;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DateField;

// "Your Audiometers": the practice's audiometers (`TableMake`) with their edit panel, and the
// default audiometer that new tests take. The default is only shown here; the setup window
// stores it on "Exit  ".
class AudiometerListPanel : public QGroupBox {
    Q_OBJECT
public:
    AudiometerListPanel(TDM& dm, const Settings& settings, QWidget* parent = nullptr);

    QString defaultMake() const;
    QString defaultSerial() const;
    QString defaultCalibration() const;
    void setDefault(const QString& make, const QString& serial, const QString& calibration);
    // Drops any scope or filter another window left on the table and goes to its first row.
    void showAllRows();
    // An added or changed row is waiting for "&Save " or "&Cancel".
    bool isEditing() const;

signals:
    // The edit panel opened or closed.
    void editingChanged();

private:
    void buildGrid();
    void buildButtons();
    void buildDefaultLabels();
    void buildEditPanel();
    void BtnSetDefaultClick();
    void BtnAddClick();
    void BtnEditClick();
    void BtnDelClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void openEditPanel();
    void closeEditPanel();
    void showTag(int tag);
    void showTagIcon();
    void selectCurrentRow();
    bool hasCurrentRow();
    void reportFailure(const QString& message);
    QString calibrationText() const;

    enum class Mode { Browsing, Adding, Changing };

    TDM& dm_;
    DataTable& table_;
    const Settings& settings_;
    Mode mode_ = Mode::Browsing;
    TableModel* model_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTableView* grid_ = nullptr;
    std::array<QPushButton*, 4> buttons_{};
    QLabel* lblDefaultMake_ = nullptr;
    QLabel* lblDefaultSerial_ = nullptr;
    QLabel* lblDefaultCal_ = nullptr;
    QGroupBox* editPanel_ = nullptr;
    QLineEdit* edtMake_ = nullptr;
    QLineEdit* edtSerial_ = nullptr;
    DateField* edtCalDate_ = nullptr;
    QCheckBox* chkActive_ = nullptr;
    QComboBox* cboTag_ = nullptr;
    QLabel* lblTagIcon_ = nullptr;
};

} // namespace zentora::gui
