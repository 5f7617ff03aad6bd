// The window menu and its dialogs: the menu bar drawn over the windowed game, the commands it and
// the accelerator keys send through the one command queue, and the small modal dialogs (default
// hiscore name, value settings, file choice, about, notices). Dialogs never block: each is a state
// drawn frame by frame until the player closes it, and the game frame holds still meanwhile.
#pragma once
#include "frontend/controls.h"
#include "shell/menu_commands.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Settings_Record;

// One line of the menu bar's table.
enum Menu_Entry_Kind { MENU_POPUP, MENU_POPUP_END, MENU_ITEM, MENU_SEPARATOR, MENU_NOTE };
struct Menu_Entry {
  Menu_Entry_Kind kind;
  int id;
  const char *caption;                  // as the window's menu spells it, '&' before the mnemonic
  const char *shortcut;                 // the key shown beside it
  std::uint8_t Settings_Record::*check; // the setting its check mark follows, or null
  bool enabled;
};
extern const Menu_Entry kMain_Menu[];
extern const int kMain_Menu_Count;

// The default-hiscore-name dialog's rule.
struct Hiscore_Name_Dialog {
  char typed[64] = {};
  const char *hint = "Use: 'A' to 'Z', uppercase only. Length: 1 to 17 characters";
  // OK: 1 when the name was taken (stored upper-case), 0 when refused (hint changed, field cleared).
  int Submit(char name_out[], std::size_t name_size);
};

// The value dialogs: one setting, a range and a default.
struct Value_Dialog_Kind {
  int command;
  const char *title;
  int minimum, maximum, default_value;
};
struct Value_Dialog {
  const Value_Dialog_Kind *kind = nullptr;
  int value = 0;
  bool Open(int command); // false for a command without a value dialog
  void Step(int delta);   // the scroll bar's arrows and pages
  void Set(int v);        // its thumb, home and end
  void Default() {
    if (kind) value = kind->default_value;
  }
  void Ok(); // stores the value in its setting, with what follows from it
};
int Value_Dialog_Setting(int command); // the setting's current value

// A simple file chooser: a folder's sub-folders and the files of one kind.
struct File_Chooser {
  int kind = 6; // 1 dat, 2 asc, 3 bmp, 4 mp3, 5 wma, 6 all
  bool save = false;
  std::string title;  // says what the choice is for
  std::string folder; // absolute, ending in '/'
  std::string name;   // the file name being chosen
  std::vector<std::string> folders, files;
  bool confirm_overwrite = false;
  std::string error;
  std::function<void(const std::string &)> chosen;
  void Open_Folder(const std::string &path);
  bool Matches(const std::string &file_name) const;
  // OK: the full path when acceptable (open: the file exists; save: asked before overwriting).
  bool Accept(std::string &path);
};

class Menu {
public:
  // Handles a command of the game's own; pass_on tells whether the framework sees it too. Returns 0
  // when a handler failed in a way that ends the program (the close is already requested).
  int Command(int id, bool &pass_on);
  // The window's menu opened: check marks are read live, so only the shadows flag follows here.
  void Update_Menu_Items();
  // Draws the menu bar (windowed only) and the open dialogs.
  void Draw(bool windowed);
  // A menu or dialog open: the game frame holds still.
  bool Is_Open() const;
  // The bar shows while the pointer is near the top of the window or a menu is open.
  void Pointer_Moved(int y) { pointer_y_ = y; }

  // The generic on-screen message; tests may listen in.
  int (*display_message)(const char *text, float seconds) = &Controls_Generic_Message;

  Hiscore_Name_Dialog name_dialog;
  Value_Dialog value_dialog;
  File_Chooser file_chooser;
  std::string notice_title, notice_text;
  std::function<void()> notice_done;

  enum Dialog { NONE, NAME, VALUE, FILE, ABOUT, NOTICE };
  Dialog dialog = NONE;
  bool menu_open = false;

  bool Menu_Allowed() const;
  bool Game_Running() const;
  void Open_File_Chooser(const char *title, int kind, bool save, const char *start_folder,
                         std::function<void(const std::string &)> chosen);
  void Show_Notice(const char *title, const char *text, std::function<void()> done = nullptr);

private:
  int Message(int string_id, const char *failure);
  int Message_Text(const char *text, const char *failure);
  int Show_Hiscore_Tail();
  int Select_Game_Folder();
  // Command's longer entries.
  int Toggle_Music(bool sound);
  int Import_Hiscores();
  int Export_Hiscores();
  int Open_Options();
  int Post_Score();
  int Select_Music();
  int Shuffle_Music(bool sound);
  int Toggle_Custom_Music(bool sound);
  int Pause_Game();
  int Restore_Default_Settings();
  int Start_Credits();
  void Game_Folder_Chosen(const std::string &path);
  void Draw_Menu_Bar();
  void Draw_Dialogs();
  // The bodies of the dialogs that close by a flag; true when the dialog is done.
  bool Draw_Name_Dialog(bool take_focus);
  bool Draw_Value_Dialog();
  bool Draw_About_Dialog();
  // Paints the About box's picture; 0 when it cannot be had (logged once per opening).
  int Paint_About_Background();
  int pointer_y_ = -1;
  bool dialog_requested_ = false;
  struct Ui_Image *about_bitmap_ = nullptr;
  bool about_bitmap_failed_ = false;
  bool dialog_refocus_ = false;
  int focus_frames_ = 0;
};

extern Menu D3DMenu;
