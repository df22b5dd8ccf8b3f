// The repair tree of the current unit without a window: a root for the
// unit, the sections of its code set, and under each section the codes and
// parts the operator enters, each carrying the section's child sections.
// The tree control shows this model and passes the operator's commands on;
// the context menus are described here (entries, ids, greying) and built
// by the control.
//
//   root        "IMEI: <imei> (Warranty Codes)"   image 0   data -1
//   section     its name                          3 (4)     its identity
//   code item   code path text                    1         leaf number
//   part item   ID/manstock/userstock/cost/type/desc  2     position in the
//               section's parts list; 0x40000000 + n for the n-th part
//               entered by hand
//
// Only the window thread touches it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repair/reference_files.h"
#include "repair/repair_records.h"

namespace kestrova {

inline constexpr int kStrWarrantyCodes = 28000;
inline constexpr int kStrNonWarrantyCodes = 28001;

// Commands of the context menus.
inline constexpr int ID_USE_WARRANTY_CODES = 25797;
inline constexpr int ID_USE_NON_WARRANTY_CODES = 25798;
inline constexpr int ID_CLEAR_DATA = 25800;
inline constexpr int ID_ADD_PART_CODE = 25803;
inline constexpr int ID_CLEAR_PARTS = 25804;
inline constexpr int ID_CLEAR_ALL_DATA = 25806;
inline constexpr int ID_DELETE_ITEM = 25816;
inline constexpr int ID_SELECT_CODE = 25824;
inline constexpr int ID_ENTER_CODE = 25825;
inline constexpr int ID_ADD_DATA = 25836;
inline constexpr int kFirstOptionCommand = 5000;
inline constexpr int kLastOptionCommand = 25000;
inline constexpr int32_t kHandPartData = 0x40000000;

// Images, in the image list's order.
inline constexpr int kImageRoot = 0;
inline constexpr int kImageCode = 1;
inline constexpr int kImagePart = 2;
inline constexpr int kImageSection = 3;
inline constexpr int kImageSectionSelected = 4;

struct RepairTreeItem {
  enum class Kind { kRoot, kSection, kCode, kPart };
  Kind kind = Kind::kRoot;
  std::string text;
  int32_t data = -1;
  int image = kImageRoot;
  int selected_image = kImageRoot;
  const RepairIndexNode* section = nullptr;  // sections only
  RepairTreeItem* parent = nullptr;
  std::vector<std::unique_ptr<RepairTreeItem>> children;
};

// One entry of a context menu; a pop-up holds entries of its own.
struct RepairMenuEntry {
  int id = 0;  // 0 for a pop-up
  std::string text;
  bool greyed = false;
  std::vector<RepairMenuEntry> popup = {};
};

struct RepairMenu {
  int resource_id = 0;  // 124, 125, 130, 153, 189
  bool owned_by_window = false;  // the root's: its commands reach the main window
  std::vector<RepairMenuEntry> entries;
};

// "ID/manstock/userstock/cost/type/desc".
std::string PartItemText(const PartRecord& part);
// The texts of the codes from [Main] down to the leaf joined by "/"; a code
// with a value adds ": " and its value. `values` holds one value per code
// of the path (ignored for codes that ask none).
std::string CodePathText(const std::vector<const RepairCodeDef*>& path,
                         const std::vector<std::string>& values);

// The Repair Data dialog's rule for a typed code: the lists are tried in
// file order, a code matching when it is empty or begins the rest of the
// text (case counts), a sub-section going on with the text after it, a
// leaf only when no text is left; the first complete match depth first.
// Its leaf number, or none.
std::optional<int> MatchTypedCode(const RepairCodeFile& file, std::string_view typed);

// The Selection dialog's leaf number for the codes chosen level by level
// (an index into [Main], then into each chosen code's sub-section): the
// leaves before each chosen code, sub-sections' leaves included, summed
// over the levels. -1 when an index is out of its list.
int ChosenLeafNumber(const RepairCodeFile& file, const std::vector<int>& chosen);
// The path text of a leaf with its values asked from the leaf outwards
// (the Repair Data dialog and the option menu); codes that ask none get
// no value.
std::string AskedCodePathText(const std::vector<const RepairCodeDef*>& path,
                              const std::function<std::string(const RepairCodeDef&)>& ask);
// The Selection dialog's path text: the leaf's text, with ": " and its
// value when it asks one; in front of it, innermost level first, each
// chosen code's text with ": " and its value when that value is not
// empty, and "/".
struct ChosenCode {
  const RepairCodeDef* code = nullptr;
  std::string value;
};
std::string ChosenPathText(const std::vector<ChosenCode>& levels, const ChosenCode& leaf);

// The Parts Selection list. Key fields (PartEntry): 0 identifier, 1
// manufacturer stock code, 2 local stock code, 3 type, 4 description.
// Columns: identifier, manufacturer and local stock codes, cost, type,
// description. Rows are positions in the section's parts list.
const std::string& PartKeyField(const PartRecord& part, int key_field);
const std::string& PartColumnText(const PartRecord& part, int column);
// The rows sorted by a column's text, ascending byte by byte (stable).
std::vector<int> SortPartRows(const std::vector<PartRecord>& parts, std::vector<int> rows,
                              int column);
// The part a typed key names, without regard to case: the first row, in the
// order given, whose key field is `typed`, else the first whose key field
// begins with it; none for an empty text or no such row. An exact key wins
// so that a key that begins another (L-10, L-100) can still be chosen.
std::optional<int> ChoosePartByTypedKey(const std::vector<PartRecord>& parts,
                                        const std::vector<int>& rows, int key_field,
                                        std::string_view typed);

class RepairTreeModel {
 public:
  // The unit's section tree of one kind (warranty or not) and its Forms list.
  using CodeSetLookup =
      std::function<const RepairIndexTree*(bool warranty, const std::string& imei,
                                           std::string* forms_path)>;
  // Asks the value of a code that needs one (the value dialogs).
  using ValueAsker = std::function<std::string(const RepairCodeDef& code)>;

  explicit RepairTreeModel(CodeSetLookup lookup);

  // None: the tree is emptied. An IMEI: unless `keep_mode`, the mode comes
  // from LocalCodes (0 warranty); the unit's sets are looked up; Rebuild.
  int LoadUnit(const std::string* imei, bool keep_mode);
  // Rewrites the root's text; 0 without a root.
  int SetImeiText(const std::string& imei);
  // Forgets the parts entered by hand and every item; the root and the
  // top-level sections of the current mode's tree.
  void Rebuild();

  const RepairTreeItem* root() const { return root_.get(); }
  int32_t data_item_count() const { return data_item_count_; }
  int warranty_mode() const { return warranty_mode_; }
  const std::string& warranty_forms_path() const { return warranty_forms_path_; }
  const std::string& non_warranty_forms_path() const { return non_warranty_forms_path_; }
  const std::vector<PartRecord>& new_parts() const { return new_parts_; }
  const RepairIndexTree* section_tree() const;

  // The menu of an item, which becomes the menu item; none for no item.
  std::optional<RepairMenu> OpenMenu(RepairTreeItem* item);
  RepairTreeItem* menu_item() const { return menu_item_; }

  // The commands that need no dialog (mode switches, clear, delete); false
  // for any other id, or with no menu item.
  bool OnCommand(int id);
  // An option of the menu item's section (5000 + leaf): values are asked
  // from the leaf outwards. The new item, or null for a leaf out of range.
  RepairTreeItem* AddOption(int leaf, const ValueAsker& ask);
  // Appends an entered item under the menu item, with the section's child
  // sections below it.
  RepairTreeItem* AddDataItem(const std::string& text, int32_t data, int image);
  // A part of the menu item's section list, by position.
  RepairTreeItem* AddListedPart(int position);
  // A part entered by hand.
  RepairTreeItem* EnterNewPart(const PartRecord& part);

  // The unit's repair data: one section per section item, one entry per
  // entered item (a code as its chain from [Main] to the leaf, with the
  // values read back out of the item text; a part as a copy), children
  // below. Empty without sections.
  std::vector<RepairSection> GetRepairData() const;
  // With a root: the mode, a rebuild, then the saved sections put back
  // where their keys still are; parts not listed any more become parts
  // entered by hand, code chains that end at no leaf are left out.
  void RestoreRepairData(const std::vector<RepairSection>& sections, int warranty_mode);

  // Mutable access for the control that mirrors the items.
  RepairTreeItem* mutable_root() { return root_.get(); }

 private:
  RepairTreeItem* AddSection(RepairTreeItem* parent, const RepairIndexNode& node);
  std::vector<RepairSection> SectionsOf(const RepairTreeItem& item) const;
  std::optional<RepairEntry> EntryOf(const RepairTreeItem& section_item,
                                     const RepairTreeItem& item) const;
  void RestoreSection(RepairTreeItem* under, const RepairSection& saved);
  void Remove(RepairTreeItem* item);
  std::string RootText() const;

  CodeSetLookup lookup_;
  std::unique_ptr<RepairTreeItem> root_;
  int32_t data_item_count_ = 0;
  int warranty_mode_ = 1;
  std::string imei_;
  std::string warranty_forms_path_, non_warranty_forms_path_;
  const RepairIndexTree* warranty_tree_ = nullptr;
  const RepairIndexTree* non_warranty_tree_ = nullptr;
  RepairTreeItem* menu_item_ = nullptr;
  std::vector<PartRecord> new_parts_;
};

// The configuration's lookups (GetWarrantyCodeSet, GetNonWarrantyCodeSet).
RepairTreeModel::CodeSetLookup ConfigCodeSetLookup();

}  // namespace kestrova
