// The repair tree of the current unit without a window.
#include "repair/repair_tree_model.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "repair/repair_config.h"

namespace kestrova {
namespace {

// Strings for the root's mode suffix; their ids are kStrWarrantyCodes and kStrNonWarrantyCodes,
// which RootText loads.
constexpr StringEntry kTreeStrings[] = {
    {28000, "(Warranty Codes)"},
    {28001, "(Non-Warranty Codes)"},
};

// call_once registers the table a single time per process, however many models are built and from
// whichever thread.
void RegisterTreeStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kTreeStrings); });
}

// Counts the code and part items in a subtree, the item itself included; root and section items
// add 0. For example, a code item whose child section holds two parts gives 3. Remove subtracts
// this so that data_item_count_ stays equal to the number of entered items.
int32_t CountData(const RepairTreeItem& item) {
  int32_t n = item.kind == RepairTreeItem::Kind::kCode || item.kind == RepairTreeItem::Kind::kPart
                  ? 1
                  : 0;
  for (const auto& child : item.children) n += CountData(*child);
  return n;
}

// The option menu: a code with a sub-section is a pop-up of that
// sub-section's codes, any other code the command 5000 + its leaf number.
// Commands stop at 25000 (the ids above are the tree's own commands), so
// the menu holds at most that many entries, pop-ups included: a file with
// more codes offers its first ones here, and all of them through Enter....
class OptionMenuBuilder {
 public:
  // Holds a reference to the file, so the builder must not outlive it.
  explicit OptionMenuBuilder(const RepairCodeFile& file) : file_(file), counts_(file) {}

  // Walks the codes in file order. Each code, pop-up or leaf, takes one unit of entries_left_
  // before any recursion, so nested pop-ups share one budget. Leaves are numbered in the order the
  // walk meets them, depth first.
  std::vector<RepairMenuEntry> Entries(const std::vector<RepairCodeDef>& codes, size_t depth) {
    std::vector<RepairMenuEntry> entries;
    for (const RepairCodeDef& code : codes) {
      if (entries_left_ == 0) break;
      CountCodeWalkStep();
      --entries_left_;
      RepairMenuEntry e;
      e.text = code.text;
      if (const std::vector<RepairCodeDef>* below = counts_.Below(code)) {
        // The depth can only exceed the number of sub-sections when a sub-section repeats on the
        // current path, so the walk stops there instead of recursing forever.
        if (depth >= file_.subsections.size()) break;  // round a ring (files built by hand)
        e.popup = Entries(*below, depth + 1);
        // If the budget ran out inside the pop-up and left it empty, the code is dropped rather
        // than shown as an empty pop-up.
        if (e.popup.empty() && entries_left_ == 0) break;
      } else {
        // For example, the third leaf met gets command 5002.
        e.id = kFirstOptionCommand + next_leaf_++;
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }

 private:
  const RepairCodeFile& file_;
  // LeafCounts is built once per builder from the same file and then shared by every level of the
  // walk.
  const LeafCounts counts_;
  int next_leaf_ = 0;
  // 25000 - 5000 + 1 = 20001 entries in all.
  int entries_left_ = kLastOptionCommand - kFirstOptionCommand + 1;
};

// The Repair Data dialog's match, depth first. A sub-section that fails
// from some point of the text fails there again however it is reached,
// after counting all its leaves: such failures are remembered, so that
// shared sub-sections and codes that begin alike (an empty code begins
// every text) do not multiply the work.
class TypedCodeMatcher {
 public:
  explicit TypedCodeMatcher(const RepairCodeFile& file) : file_(file), counts_(file) {}

  // leaf collects the leaves passed before the match. Results above kMaxLeafCount are refused, so
  // the value fits an int.
  std::optional<int> Match(std::string_view typed) {
    int64_t leaf = 0;
    if (!Codes(file_.main_codes, typed, &leaf, 0) || leaf > kMaxLeafCount) return std::nullopt;
    return static_cast<int>(leaf);
  }

 private:
  // Returns true at the first complete match, and *leaf has then counted every leaf before it in
  // depth-first file order. On failure every leaf of `codes` has been added, so the caller's count
  // moves past the whole list. Example: [Main] is X (a leaf) then Y (sub-section 1, 2). For "Y2",
  // X fails and leaf becomes 1, "1" fails and leaf becomes 2, and "2" consumes the rest, giving 2.
  bool Codes(const std::vector<RepairCodeDef>& codes, std::string_view rest, int64_t* leaf,
             size_t depth) {
    for (const RepairCodeDef& code : codes) {
      CountCodeWalkStep();
      // An empty code matches without consuming text, so it begins every rest.
      const bool begins = code.code.empty() || rest.starts_with(code.code);
      const std::string_view after = begins ? rest.substr(code.code.size()) : rest;
      if (const std::vector<RepairCodeDef>* below = counts_.Below(code)) {
        // rest is always a suffix of the typed text, so its length alone identifies it.
        const std::pair<int, size_t> state{code.subsection, after.size()};
        // When the matcher does not descend, the code's whole leaf count is added to keep the
        // numbering aligned. When a descent fails, the recursion has already counted those leaves,
        // so only the failure is recorded.
        if (begins && depth < file_.subsections.size() && !failed_.contains(state)) {
          if (Codes(*below, after, leaf, depth + 1)) return true;
          failed_.insert(state);
        } else {
          *leaf += counts_.OfCode(code);
        }
      } else {
        // A leaf matches only if it uses up the whole text; otherwise it is one more leaf passed.
        if (begins && after.empty()) return true;
        ++*leaf;
      }
    }
    return false;
  }

  const RepairCodeFile& file_;
  const LeafCounts counts_;
  // Set of (sub-section, characters left) states already known to fail for this text.
  std::set<std::pair<int, size_t>> failed_;  // sub-section, characters left
};

}  // namespace

// A fresh matcher for each call keeps the failure memo tied to this one typed text.
std::optional<int> MatchTypedCode(const RepairCodeFile& file, std::string_view typed) {
  return TypedCodeMatcher(file).Match(typed);
}

// Uses the same numbering as MatchTypedCode. In the X/Y example, chosen {1, 1} adds OfCode(X) = 1
// at level 0 and OfCode("1") = 1 at level 1, giving 2.
int ChosenLeafNumber(const RepairCodeFile& file, const std::vector<int>& chosen) {
  const LeafCounts counts(file);
  const std::vector<RepairCodeDef>* codes = &file.main_codes;
  int64_t leaf = 0;
  for (size_t level = 0; level < chosen.size(); ++level) {
    const int index = chosen[level];
    // Any index outside its list makes the whole choice invalid.
    if (index < 0 || static_cast<size_t>(index) >= codes->size()) return -1;
    for (int before = 0; before < index; ++before) {
      leaf += counts.OfCode((*codes)[static_cast<size_t>(before)]);
    }
    const RepairCodeDef& code = (*codes)[static_cast<size_t>(index)];
    codes = counts.Below(code);
    if (codes == nullptr) {
      // A leaf reached before the last choice, with choices left over, gives -1.
      return level + 1 == chosen.size() && leaf <= kMaxLeafCount ? static_cast<int>(leaf) : -1;
    }
  }
  // Also reached for an empty `chosen`.
  return -1;  // the last choice was no leaf
}

std::string AskedCodePathText(const std::vector<const RepairCodeDef*>& path,
                              const std::function<std::string(const RepairCodeDef&)>& ask) {
  std::vector<std::string> values(path.size());
  // The loop runs i from size - 1 down to 0, so values are asked from the leaf outwards. Without
  // an asker every value stays empty.
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i]->value_kind != CodeValueKind::kNone && ask) values[i] = ask(*path[i]);
  }
  return CodePathText(path, values);
}

// The text is built by prefixing from the leaf outwards. The leaf shows ": value" whenever it asks
// one, even an empty one; upper levels show it only when it is non-empty. Example: levels
// Engine("") and Cyl("3"), leaf Valve("x"), give "Engine/Cyl: 3/Valve: x".
std::string ChosenPathText(const std::vector<ChosenCode>& levels, const ChosenCode& leaf) {
  std::string text = leaf.code->text;
  if (leaf.code->value_kind != CodeValueKind::kNone) text += ": " + leaf.value;
  for (size_t i = levels.size(); i-- > 0;) {
    std::string front = levels[i].code->text;
    if (!levels[i].value.empty()) front += ": " + levels[i].value;
    text = front + "/" + text;
  }
  return text;
}

// Key field 2 and any unknown field fall to the local stock code.
const std::string& PartKeyField(const PartRecord& part, int key_field) {
  switch (key_field) {
    case 0:
      return part.id;
    case 1:
      return part.man_stock_code;
    case 3:
      return part.type;
    case 4:
      return part.desc;
    default:
      return part.user_stock_code;
  }
}

const std::string& PartColumnText(const PartRecord& part, int column) {
  // Maps columns 0..5 to key fields. Column 3 (cost) has no key field and is handled before the
  // table; out-of-range columns use key field 2.
  static constexpr int kKeyOfColumn[] = {0, 1, 2, -1, 3, 4};
  if (column == 3) return part.cost;
  return PartKeyField(part, column >= 0 && column < 6 ? kKeyOfColumn[column] : 2);
}

std::vector<int> SortPartRows(const std::vector<PartRecord>& parts, std::vector<int> rows,
                              int column) {
  // std::string's < compares byte by byte; stable_sort keeps rows with equal text in their given
  // order.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    return PartColumnText(parts[static_cast<size_t>(a)], column) <
           PartColumnText(parts[static_cast<size_t>(b)], column);
  });
  return rows;
}

// Example: rows with keys "L-100" then "L-10", typed "l-10". The first row is remembered as a
// prefix match, and the second is returned as exact.
std::optional<int> ChoosePartByTypedKey(const std::vector<PartRecord>& parts,
                                        const std::vector<int>& rows, int key_field,
                                        std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  std::optional<int> first_prefix;
  for (int row : rows) {
    const std::string_view key = PartKeyField(parts[static_cast<size_t>(row)], key_field);
    // Keys shorter than the typed text cannot begin with it; the prefix of the right length is
    // compared without case.
    if (key.size() < typed.size() || !kplatform::EqualNoCase(key.substr(0, typed.size()), typed)) {
      continue;
    }
    if (key.size() == typed.size()) return row;
    if (!first_prefix) first_prefix = row;
  }
  return first_prefix;
}

std::string PartItemText(const PartRecord& part) {
  return part.id + "/" + part.man_stock_code + "/" + part.user_stock_code + "/" + part.cost + "/" +
         part.type + "/" + part.desc;
}

std::string CodePathText(const std::vector<const RepairCodeDef*>& path,
                         const std::vector<std::string>& values) {
  std::string text;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) text += "/";
    text += path[i]->text;
    if (path[i]->value_kind != CodeValueKind::kNone && i < values.size()) {
      text += ": " + values[i];
    }
  }
  return text;
}

// Registers the string table before any RootText call loads from it.
RepairTreeModel::RepairTreeModel(CodeSetLookup lookup) : lookup_(std::move(lookup)) {
  RegisterTreeStrings();
}

const RepairIndexTree* RepairTreeModel::section_tree() const {
  // A nonzero mode picks the warranty tree. Either tree may be null (no lookup, or nothing found),
  // and Rebuild then gives a root with no sections.
  return warranty_mode_ != 0 ? warranty_tree_ : non_warranty_tree_;
}

std::string RepairTreeModel::RootText() const {
  return "IMEI: " + imei_ + " " +
         LoadStr(warranty_mode_ != 0 ? kStrWarrantyCodes : kStrNonWarrantyCodes);
}

// LoadUnit returns 1 on both paths. Clearing keeps warranty_mode_ and imei_.
int RepairTreeModel::LoadUnit(const std::string* imei, bool keep_mode) {
  if (imei == nullptr) {
    root_.reset();
    menu_item_ = nullptr;
    new_parts_.clear();
    data_item_count_ = 0;
    warranty_tree_ = non_warranty_tree_ = nullptr;
    return 1;
  }
  if (!keep_mode) warranty_mode_ = cfg::LocalCodes == 0 ? 1 : 0;
  // Both sets are looked up on every load, so a later mode switch needs no lookup. The lookup
  // writes each Forms path through the pointer it is given.
  warranty_tree_ = lookup_ ? lookup_(true, *imei, &warranty_forms_path_) : nullptr;
  non_warranty_tree_ = lookup_ ? lookup_(false, *imei, &non_warranty_forms_path_) : nullptr;
  imei_ = *imei;
  Rebuild();
  return 1;
}

int RepairTreeModel::SetImeiText(const std::string& imei) {
  // Stored even without a root, so the next Rebuild shows it.
  imei_ = imei;
  if (!root_) return 0;
  root_->text = RootText();
  return 1;
}

// menu_item_ is cleared because replacing root_ destroys every old item. new_parts_ is cleared
// because hand-part data indexes into it.
void RepairTreeModel::Rebuild() {
  new_parts_.clear();
  menu_item_ = nullptr;
  data_item_count_ = 0;
  root_ = std::make_unique<RepairTreeItem>();
  root_->text = RootText();
  if (const RepairIndexTree* tree = section_tree()) {
    for (const RepairIndexNode& node : *tree) AddSection(root_.get(), node);
  }
}

// The item keeps a pointer to `node`, so the looked-up tree must outlive the items.
RepairTreeItem* RepairTreeModel::AddSection(RepairTreeItem* parent, const RepairIndexNode& node) {
  auto item = std::make_unique<RepairTreeItem>();
  item->kind = RepairTreeItem::Kind::kSection;
  item->text = node.name;
  item->data = node.identity;
  item->image = kImageSection;
  item->selected_image = kImageSectionSelected;
  item->section = &node;
  item->parent = parent;
  parent->children.push_back(std::move(item));
  return parent->children.back().get();
}

std::optional<RepairMenu> RepairTreeModel::OpenMenu(RepairTreeItem* item) {
  if (item == nullptr) return std::nullopt;
  // Recorded before the menu is described; commands and the Add... calls later act on this item.
  menu_item_ = item;
  RepairMenu menu;
  switch (item->kind) {
    case RepairTreeItem::Kind::kRoot:
      menu.owned_by_window = true;
      if (warranty_mode_ != 0) {
        menu.resource_id = 125;
        menu.entries.push_back({ID_USE_NON_WARRANTY_CODES, "Use &Non-Warranty Codes"});
      } else {
        menu.resource_id = 124;
        menu.entries.push_back({ID_USE_WARRANTY_CODES, "Use &Warranty Codes"});
      }
      // Greyed while any data is entered, because switching modes rebuilds the tree and drops it.
      menu.entries.front().greyed = data_item_count_ != 0;
      menu.entries.push_back({ID_CLEAR_ALL_DATA, "&Clear All Data"});
      return menu;
    case RepairTreeItem::Kind::kCode:
    case RepairTreeItem::Kind::kPart:
      menu.resource_id = 189;
      menu.entries.push_back({ID_DELETE_ITEM, "&Delete"});
      return menu;
    case RepairTreeItem::Kind::kSection:
      break;
  }
  const RepairIndexNode& section = *item->section;
  // A section that takes a single entry and already has one is full, which greys its Add entries.
  const bool full = !section.multiple && !item->children.empty();
  if (section.part) {
    menu.resource_id = 153;
    menu.entries.push_back({ID_ADD_PART_CODE, "Add &Part Code", full});
    menu.entries.push_back({ID_CLEAR_PARTS, "&Clear Parts"});
    return menu;
  }
  const RepairCodeFile& codes = section.codes;
  menu.resource_id = 130;
  RepairMenuEntry select{ID_SELECT_CODE, "&Select"};
  // A list-type file gets a dialog ("..."). Otherwise Select becomes a pop-up (id 0) of the option
  // commands.
  if (codes.type == kCodeTypeList) {
    select.text += "...";
  } else {
    select.id = 0;
    select.popup = OptionMenuBuilder(codes).Entries(codes.main_codes, 0);
  }
  // Greyed when the file has no codes or the section is full; the file's prompt, when it has one,
  // replaces the default text.
  RepairMenuEntry add{0, codes.prompt.value_or("&Add Data"), codes.main_codes.empty() || full};
  add.popup = {std::move(select), {ID_ENTER_CODE, "&Enter..."}};
  menu.entries.push_back(std::move(add));
  menu.entries.push_back({ID_CLEAR_DATA, "&Clear Data"});
  return menu;
}

void RepairTreeModel::Remove(RepairTreeItem* item) {
  RepairTreeItem* parent = item->parent;
  // Subtracted before the erase, which destroys the subtree. The root has no parent and must not
  // reach here; OnCommand checks this.
  data_item_count_ -= CountData(*item);
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
    if (it->get() == item) {
      parent->children.erase(it);
      break;
    }
  }
}

bool RepairTreeModel::OnCommand(int id) {
  // Even the root's commands need a menu item, which OpenMenu sets.
  if (menu_item_ == nullptr) return false;
  switch (id) {
    case ID_USE_WARRANTY_CODES:
    case ID_USE_NON_WARRANTY_CODES:
      warranty_mode_ = id == ID_USE_WARRANTY_CODES ? 1 : 0;
      Rebuild();
      return true;
    case ID_CLEAR_ALL_DATA:
      Rebuild();
      return true;
    case ID_DELETE_ITEM: {
      if (menu_item_->parent == nullptr) return false;
      RepairTreeItem* item = menu_item_;
      // Cleared first, because Remove frees the item it points to.
      menu_item_ = nullptr;
      Remove(item);
      return true;
    }
    case ID_CLEAR_DATA:
    case ID_CLEAR_PARTS:
      if (menu_item_->kind != RepairTreeItem::Kind::kSection) return false;
      while (!menu_item_->children.empty()) Remove(menu_item_->children.back().get());
      return true;
    default:
      return false;
  }
}

RepairTreeItem* RepairTreeModel::AddDataItem(const std::string& text, int32_t data, int image) {
  // Only section items carry a section, so entries can be added only under a section. Callers set
  // menu_item_ first.
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  auto item = std::make_unique<RepairTreeItem>();
  item->kind = image == kImagePart ? RepairTreeItem::Kind::kPart : RepairTreeItem::Kind::kCode;
  item->text = text;
  item->data = data;
  item->image = item->selected_image = image;
  item->parent = menu_item_;
  RepairTreeItem* added = item.get();
  menu_item_->children.push_back(std::move(item));
  ++data_item_count_;
  // Each entry gets its own copies of the section's child sections. These count as 0 data items.
  for (const RepairIndexNode& child : menu_item_->section->children) AddSection(added, child);
  return added;
}

RepairTreeItem* RepairTreeModel::AddOption(int leaf, const ValueAsker& ask) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  const std::vector<const RepairCodeDef*> path = LeafPath(menu_item_->section->codes, leaf);
  // An empty path means the leaf number names no leaf of this file.
  if (path.empty()) return nullptr;
  return AddDataItem(AskedCodePathText(path, ask), leaf, kImageCode);
}

RepairTreeItem* RepairTreeModel::AddListedPart(int position) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  const std::vector<PartRecord>* parts = menu_item_->section->parts;
  if (parts == nullptr || position < 0 || static_cast<size_t>(position) >= parts->size()) {
    return nullptr;
  }
  // data is the position in the section's parts list.
  return AddDataItem(PartItemText((*parts)[static_cast<size_t>(position)]), position, kImagePart);
}

RepairTreeItem* RepairTreeModel::EnterNewPart(const PartRecord& part) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  new_parts_.push_back(part);
  // For example, the first hand part gets kHandPartData + 0. Its record lives in new_parts_ until
  // the next Rebuild.
  return AddDataItem(PartItemText(part),
                     kHandPartData + static_cast<int32_t>(new_parts_.size() - 1), kImagePart);
}

std::vector<RepairSection> RepairTreeModel::GetRepairData() const {
  if (!root_) return {};
  return SectionsOf(*root_);
}

// One RepairSection per section child, in tree order. Entries that EntryOf cannot map are dropped;
// EntryOf recurses back here for child sections.
std::vector<RepairSection> RepairTreeModel::SectionsOf(const RepairTreeItem& item) const {
  std::vector<RepairSection> sections;
  for (const auto& child : item.children) {
    if (child->kind != RepairTreeItem::Kind::kSection) continue;
    RepairSection section;
    section.key = child->section->key;
    section.name = child->section->name;
    for (const auto& entered : child->children) {
      if (std::optional<RepairEntry> entry = EntryOf(*child, *entered)) {
        section.entries.push_back(std::move(*entry));
      }
    }
    sections.push_back(std::move(section));
  }
  return sections;
}

std::optional<RepairEntry> RepairTreeModel::EntryOf(const RepairTreeItem& section_item,
                                                    const RepairTreeItem& item) const {
  const RepairIndexNode& node = *section_item.section;
  RepairEntry entry;
  const int32_t n = item.data;
  if (node.part) {
    const PartRecord* part = nullptr;
    // The flag bit marks a hand part; the rest of the value indexes new_parts_.
    if ((n & kHandPartData) != 0) {
      const auto i = static_cast<size_t>(n - kHandPartData);
      if (i < new_parts_.size()) part = &new_parts_[i];
    } else if (node.parts != nullptr && n >= 0 && static_cast<size_t>(n) < node.parts->size()) {
      part = &(*node.parts)[static_cast<size_t>(n)];
    }
    if (part == nullptr) return std::nullopt;
    // A part entry is a single element carrying no code text, only the part's copy.
    entry.path.push_back({std::nullopt, *part});
  } else {
    const std::vector<const RepairCodeDef*> path = LeafPath(node.codes, n);
    if (path.empty()) return std::nullopt;
    // The values as the item shows them: each code's text, then ": value"
    // up to the "/" that the next code's text follows.
    const std::string& text = item.text;
    size_t pos = 0;
    bool readable = true;
    for (size_t i = 0; i < path.size(); ++i) {
      RepairPathElement element{path[i]->text, std::nullopt, path[i]->code};
      const bool last = i + 1 == path.size();
      // Configured texts are matched in order against the item text. Once one fails to line up,
      // the later elements keep only their code text and code.
      if (readable && text.compare(pos, path[i]->text.size(), path[i]->text) == 0) {
        pos += path[i]->text.size();
        if (path[i]->value_kind != CodeValueKind::kNone) {
          const size_t end = last ? std::string::npos : text.find("/" + path[i + 1]->text, pos);
          if (text.compare(pos, 2, ": ") != 0 || (!last && end == std::string::npos)) {
            readable = false;
          } else {
            // The value keeps its leading ": ". For "Engine/Cyl: 3/Valve: x", Cyl's value ends at
            // "/Valve" and is ": 3", and Valve's is ": x". RestoreSection relies on this prefix.
            element.value = text.substr(pos, end == std::string::npos ? end : end - pos);
            pos = end == std::string::npos ? text.size() : end;
          }
        }
        // Steps over the "/" before the next code's text.
        if (readable && pos < text.size() && text[pos] == '/') ++pos;
      } else {
        readable = false;
      }
      entry.path.push_back(std::move(element));
    }
  }
  entry.children = SectionsOf(item);
  return entry;
}

namespace {

// The configured codes along a saved chain, ending at a leaf; empty when
// the chain leads nowhere.
bool MatchChain(const RepairCodeFile& file, const std::vector<RepairCodeDef>& codes,
                const std::vector<RepairPathElement>& chain, size_t level,
                std::vector<const RepairCodeDef*>* path) {
  // A chain element matches on its code alone. A leaf is accepted only at the last level, a
  // sub-section only when more levels follow. A failed branch is popped so that a later code with
  // the same code can be tried.
  const bool more = level + 1 < chain.size();
  for (const RepairCodeDef& code : codes) {
    if (code.code != chain[level].code) continue;
    if (code.subsection < 0 && !more) {
      path->push_back(&code);
      return true;
    }
    if (code.subsection >= 0 && more) {
      path->push_back(&code);
      if (MatchChain(file, file.subsections[static_cast<size_t>(code.subsection)].codes, chain,
                     level + 1, path)) {
        return true;
      }
      path->pop_back();
    }
  }
  return false;
}

// The leaves before each code of the path, summed over its levels; -1 when
// the path is not one of the file's, from [Main] to a leaf.
int LeafNumberOf(const RepairCodeFile& file, const std::vector<const RepairCodeDef*>& path) {
  // Compares steps by address, so the path must point into this file's own lists, as MatchChain's
  // path does. The numbering is the one used by ChosenLeafNumber.
  const LeafCounts counts(file);
  const std::vector<RepairCodeDef>* codes = &file.main_codes;
  int64_t leaf = 0;
  for (const RepairCodeDef* step : path) {
    // A step after a leaf has no list to be in.
    if (codes == nullptr) return -1;
    auto at = std::find_if(codes->begin(), codes->end(),
                           [&](const RepairCodeDef& code) { return &code == step; });
    if (at == codes->end()) return -1;
    for (auto before = codes->begin(); before != at; ++before) leaf += counts.OfCode(*before);
    codes = counts.Below(*step);
  }
  return !path.empty() && codes == nullptr && leaf <= kMaxLeafCount ? static_cast<int>(leaf) : -1;
}

// Cost is left out, so a saved part still finds its listed entry after a price change; the
// restored item then shows the listed cost.
bool SamePartButCost(const PartRecord& a, const PartRecord& b) {
  return a.id == b.id && a.man_stock_code == b.man_stock_code &&
         a.user_stock_code == b.user_stock_code && a.type == b.type && a.desc == b.desc;
}

}  // namespace

void RepairTreeModel::RestoreRepairData(const std::vector<RepairSection>& sections,
                                        int warranty_mode) {
  // Needs a root, so LoadUnit must come first. Rebuild clears new_parts_, and restored hand parts
  // are appended again.
  if (!root_) return;
  warranty_mode_ = warranty_mode;
  Rebuild();
  for (const RepairSection& saved : sections) RestoreSection(root_.get(), saved);
  // Cleared because RestoreSection leaves it pointing at the last section it filled.
  menu_item_ = nullptr;
}

void RepairTreeModel::RestoreSection(RepairTreeItem* under, const RepairSection& saved) {
  RepairTreeItem* section_item = nullptr;
  for (const auto& child : under->children) {
    // The first section with the saved key is used; a key that is no longer present drops its
    // entries and their children.
    if (child->kind == RepairTreeItem::Kind::kSection && child->section->key == saved.key) {
      section_item = child.get();
      break;
    }
  }
  if (section_item == nullptr) return;
  const RepairIndexNode& node = *section_item->section;
  for (const RepairEntry& entry : saved.entries) {
    if (entry.path.empty()) continue;
    std::string text;
    int32_t data = 0;
    int image = kImageCode;
    if (node.part) {
      if (!entry.path[0].part) continue;
      const PartRecord& part = *entry.path[0].part;
      image = kImagePart;
      data = -1;
      if (node.parts != nullptr) {
        for (size_t i = 0; i < node.parts->size(); ++i) {
          if (SamePartButCost((*node.parts)[i], part)) {
            data = static_cast<int32_t>(i);
            text = PartItemText((*node.parts)[i]);
            break;
          }
        }
      }
      // Not found in the list, so the saved copy becomes a hand part.
      if (data < 0) {
        new_parts_.push_back(part);
        data = kHandPartData + static_cast<int32_t>(new_parts_.size() - 1);
        text = PartItemText(part);
      }
    } else {
      std::vector<const RepairCodeDef*> path;
      if (!MatchChain(node.codes, node.codes.main_codes, entry.path, 0, &path)) continue;
      // The leaf number is recomputed from the current file, so restored data follows the current
      // numbering.
      data = LeafNumberOf(node.codes, path);
      if (data < 0) continue;
      for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += "/";
        const std::string& configured = path[i]->text;
        // The saved code text plus the saved value, which keeps ": ". It is used only if it
        // extends the configured text: "Cyl" + ": 3" gives "Cyl: 3". If the code was renamed to
        // "Cylinder", only "Cylinder" is shown and the value is lost.
        const std::string shown =
            entry.path[i].code_text.value_or("") + entry.path[i].value.value_or("");
        text += shown.size() > configured.size() && shown.starts_with(configured) ? shown
                                                                                  : configured;
      }
    }
    // Set on every entry, because AddDataItem adds under menu_item_ and the recursive restore
    // below moves it elsewhere.
    menu_item_ = section_item;
    RepairTreeItem* added = AddDataItem(text, data, image);
    // added is non-null here, since section_item is a section item. The children go into the child
    // sections that AddDataItem created under it.
    for (const RepairSection& child : entry.children) RestoreSection(added, child);
  }
}

// Forwards each call to the configuration's warranty or non-warranty lookup.
RepairTreeModel::CodeSetLookup ConfigCodeSetLookup() {
  return [](bool warranty, const std::string& imei, std::string* forms_path) {
    return warranty ? GetWarrantyCodeSet(imei, forms_path)
                    : GetNonWarrantyCodeSet(imei, forms_path);
  };
}

}  // namespace kestrova
