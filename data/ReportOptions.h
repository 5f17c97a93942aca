#pragma once

// The report tab of the data page: what a report holds (all values, those
// with violations, chart, statistics only), the thresholds of a basic
// logger's violations, the sessions attached, and the report and "SAVE
// DATA" buttons with the ring and cancel of the job they start. The options
// a logger's store mode allows are the only ones enabled.

#include "reports/SessionReport.h"

#include <QWidget>

class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QRoundProgressBar;

// Its texts are the data page's (context TGetDataWidgets).
class ReportOptions : public QWidget
{
    Q_OBJECT
public:
    explicit ReportOptions(QWidget *parent = nullptr);

    void Retranslate();
    // The options for a logger of the model recording in storeMode, whose
    // archive shows values (archiveShown) of these sessions (ArchiveSessions order).
    void ShowLogger(quint32 model, qint32 storeMode, bool archiveShown, const QVector<quint32> &sessions);
    // A TGetDataWidgets::Mode.
    int CurrentMode();
    // The filter, the note and the content of the report as chosen.
    TReportChoice Choice();
    ReportFilter Filter() const;
    void OfferSaveData(bool offered);
    // While a job runs: its ring and cancel instead of the two buttons.
    void ShowJob(bool running);
    void ShowProgress(int percent);

signals:
    void FilterChanged(const ReportFilter &filter);
    // All values or the chart chosen: the table shows every value again.
    void AllValuesChosen();
    void ReportClicked();
    void SaveDataClicked();
    void CancelClicked();

private:
    QGroupBox *makeGroup(QWidget *content);
    QWidget *makeButtons();
    void connectRadios();
    void updateOptions(int mode);
    void applyFilter();
    QString filterNote() const;
    void rebuildSessionList(const QVector<quint32> &sessions);
    // Checks the radio, which unchecks the other three; nullptr unchecks all four.
    void check(QRadioButton *radio);

    QGroupBox *contentGroup;
    QRadioButton *valuesRadio;
    QRadioButton *violationsRadio;
    QRadioButton *chartRadio;
    QRadioButton *statisticsRadio;
    QButtonGroup *radioGroup;
    QGroupBox *thresholdsGroup;
    QLabel *upperLabel;
    QLabel *lowerLabel;
    QDoubleSpinBox *upperThreshold;
    QDoubleSpinBox *lowerThreshold;
    QGroupBox *sessionsGroup;
    QListWidget *sessionList;
    QPushButton *reportButton;
    QPushButton *saveDataButton;
    QPushButton *cancelButton;
    QRoundProgressBar *ring;

    quint32 model = 0;
    qint32 storeMode = 0;
    bool archiveShown = false;
    QString note; // of the filter last applied
    bool filtering = false;
};
