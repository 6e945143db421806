#pragma once
// The menu, the window's first screen: the title band with the registered
// player, the language, and the four entries (registration, with the names
// typed for a player without a 3DS; a design from a picture; a template; a
// design read back). Registration happens here, from the game's screenshot
// or from typed names.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class TFlatButton2;
class TMainFrm;

class TMenuScreen : public QWidget
{
    Q_OBJECT
public:
    TMenuScreen(TMainFrm& frm, const QRect& geometry);

    // Tooltips, in the window's language.
    void HintsSet();
    // The registered player ("someone from somewhere" when nobody is).
    void NameSet();
    // The making entry: usable only once somebody is registered, and saying so.
    void EntriesSet();
    void LanguageButtonsSet();
    // The entries in the middle of a screen larger than the smallest: how far
    // they are moved from their places at 640 x 480.
    [[nodiscard]] QPoint Offset() const;
    void Centre();

    // Asks for the game's screenshot (the open dialog in startFolder) and
    // registers from it.
    void AskRegistration(const QString& startFolder);
    // Registers from the game's screenshot at path. With askToReplace, a
    // registration of another player is only replaced when the player says
    // so (a file dropped on the menu, where a slip of the mouse is easy).
    void RegisterFromFile(const QString& path, bool askToReplace);
    // Registration for a player without a design of their own: the typed
    // player and village names and a new identity. Asks before replacing a
    // registration under other names; the registered names typed again keep
    // the registration as it is.
    void RegisterByNames();

    QWidget* RectTitle = nullptr;
    QLabel* LabelTitle0 = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelComment0 = nullptr;
    QLabel* LabelUser = nullptr;
    QLabel* LabelUserSub = nullptr;
    QLabel* LabelRegPlayer = nullptr;
    QLineEdit* EditRegPlayer = nullptr;
    QLabel* LabelRegVillage = nullptr;
    QLineEdit* EditRegVillage = nullptr;
    QPushButton* ButtonRegNames = nullptr;
    QPushButton* ButtonJapanese = nullptr;
    QPushButton* ButtonEnglish = nullptr;
    QLabel* LabelCloth = nullptr;
    QLabel* LabelClothsub = nullptr;
    QLabel* LabelTemp = nullptr;
    QLabel* LabelTempSub = nullptr;
    QLabel* LabelRead = nullptr;
    QLabel* LabelReadSub = nullptr;
    TFlatButton2* FlatUser = nullptr;
    TFlatButton2* FlatCloth = nullptr;
    TFlatButton2* FlatTmTp = nullptr;
    TFlatButton2* FlatRead = nullptr;

protected:
    // Clicks on the disabled making entry say why it is disabled.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LabelsCreate();
    void RegNamesCreate();
    void ButtonsCreate();
    bool ConfirmReplaceRegistration(const QString& user, const QString& village);
    // Shows and keeps a new registration under these names.
    void Registered(const QString& user, const QString& village);

    TMainFrm& FFrm;
    std::vector<std::pair<QWidget*, QPoint>> FPlaces;  // entries at 640 x 480
};
