#pragma once

// The choice of the PC/SC reader as a dialog: the readers the service lists,
// the current one becoming the reader the tag object talks to. The program
// itself takes the first listed reader without asking (ReaderList, which the
// detector uses), so the dialog is never shown.

#include <QComboBox>
#include <QDialog>

class NTAG_I2C_API;
class QPushButton;
class QVBoxLayout;

class ReaderSelect : public QComboBox
{
    Q_OBJECT
public:
    explicit ReaderSelect(QWidget *parent = nullptr);

    // Lists the readers the PC/SC service knows, in its order.
    void FillReaders();

private:
    void showNoReaders();
};

class ReaderSelector : public QDialog
{
    Q_OBJECT
public:
    explicit ReaderSelector(NTAG_I2C_API *tag, QWidget *parent = nullptr);

    // Lists the readers again; the first one becomes the reader name.
    void FillReaders();

public slots:
    void ReaderSelect_OnCurrentTextChanged(const QString &text);

private:
    QPushButton *selectButton;
    ReaderSelect *readerList;
    QVBoxLayout *layout;
    NTAG_I2C_API *tagApi;
};
