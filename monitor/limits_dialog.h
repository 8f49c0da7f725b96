#pragma once

#include "alarms/limits_file.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QTableWidget;

// The operator's limits and pairs: for each reading its low alarm, low warning, high warning,
// high alarm, deadband and delay, each optional; the pairs, set query against actual query,
// with their tolerance, settle time and delay, to which "Add pair" adds one. "Load limits…" and
// "Save limits…" read and write the limits file. OK applies them, unless one is wrong: that is
// told and the dialog stays.
class LimitsDialog : public QDialog {
    Q_OBJECT

public:
    // `queries` are the readings offered a row, with those in `settings` added.
    LimitsDialog(const AlarmSettings& settings, const QStringList& queries, QWidget* parent);

    // The settings as the dialog holds them now, or why they cannot be used.
    struct Edited {
        AlarmSettings settings;
        QString problem; // empty: they can be used
    };
    Edited edited() const;
    // Puts the settings in the file's into the dialog; its error is told in the dialog.
    bool load_file(const QString& path);
    // Writes the settings as edited; a problem or failure is told in the dialog.
    bool save_file(const QString& path);
    void add_pair(const Pair& pair = {});

signals:
    void applied(const AlarmSettings& settings);

private:
    void show_settings(const AlarmSettings& settings);
    void tell(const QString& text, bool failed);
    void accept() override;

    QStringList queries_;
    QTableWidget* limits_table_;
    QTableWidget* pairs_table_;
    QLabel* status_;
};
