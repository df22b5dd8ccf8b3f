// The repair tree of the current unit without a window.
#include "repair/repair_tree_model.h"

#include <mutex>

#include "core/settings.h"
#include "core/string_table.h"
#include "repair/repair_config.h"

namespace kestrova {
namespace {

constexpr StringEntry kTreeStrings[] = {
    {28000, "(Warranty Codes)"},
    {28001, "(Non-Warranty Codes)"},
};

void RegisterTreeStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kTreeStrings); });
}

int32_t CountData(const RepairTreeItem& item) {
  int32_t n = item.kind == RepairTreeItem::Kind::kCode || item.kind == RepairTreeItem::Kind::kPart
                  ? 1
                  : 0;
  for (const auto& child : item.children) n += CountData(*child);
  return n;
}

// The option menu: a code with a sub-section is a pop-up of that
// sub-section's codes, any other code the command 5000 + its leaf number.
std::vector<RepairMenuEntry> OptionEntries(const RepairCodeFile& file,
                                           const std::vector<RepairCodeDef>& codes,
                                           int* leaf) {
  std::vector<RepairMenuEntry> entries;
  for (const RepairCodeDef& code : codes) {
    RepairMenuEntry e;
    e.text = code.text;
    if (code.subsection >= 0) {
      e.popup = OptionEntries(file, file.subsections[static_cast<size_t>(code.subsection)].codes,
                              leaf);
    } else {
      e.id = kFirstOptionCommand + (*leaf)++;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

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

RepairTreeModel::RepairTreeModel(CodeSetLookup lookup) : lookup_(std::move(lookup)) {
  RegisterTreeStrings();
}

const RepairIndexTree* RepairTreeModel::section_tree() const {
  return warranty_mode_ != 0 ? warranty_tree_ : non_warranty_tree_;
}

std::string RepairTreeModel::RootText() const {
  return "IMEI: " + imei_ + " " +
         LoadStr(warranty_mode_ != 0 ? kStrWarrantyCodes : kStrNonWarrantyCodes);
}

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
  warranty_tree_ = lookup_ ? lookup_(true, *imei, &warranty_forms_path_) : nullptr;
  non_warranty_tree_ = lookup_ ? lookup_(false, *imei, &non_warranty_forms_path_) : nullptr;
  imei_ = *imei;
  Rebuild();
  return 1;
}

int RepairTreeModel::SetImeiText(const std::string& imei) {
  imei_ = imei;
  if (!root_) return 0;
  root_->text = RootText();
  return 1;
}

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
  if (codes.type == kCodeTypeList) {
    select.text += "...";
  } else {
    int leaf = 0;
    select.id = 0;
    select.popup = OptionEntries(codes, codes.main_codes, &leaf);
  }
  RepairMenuEntry add{0, codes.prompt.value_or("&Add Data"), codes.main_codes.empty() || full};
  add.popup = {std::move(select), {ID_ENTER_CODE, "&Enter..."}};
  menu.entries.push_back(std::move(add));
  menu.entries.push_back({ID_CLEAR_DATA, "&Clear Data"});
  return menu;
}

void RepairTreeModel::Remove(RepairTreeItem* item) {
  RepairTreeItem* parent = item->parent;
  data_item_count_ -= CountData(*item);
  for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
    if (it->get() == item) {
      parent->children.erase(it);
      break;
    }
  }
}

bool RepairTreeModel::OnCommand(int id) {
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
  for (const RepairIndexNode& child : menu_item_->section->children) AddSection(added, child);
  return added;
}

RepairTreeItem* RepairTreeModel::AddOption(int leaf, const ValueAsker& ask) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  const std::vector<const RepairCodeDef*> path = LeafPath(menu_item_->section->codes, leaf);
  if (path.empty()) return nullptr;
  std::vector<std::string> values(path.size());
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i]->value_kind != CodeValueKind::kNone && ask) values[i] = ask(*path[i]);
  }
  return AddDataItem(CodePathText(path, values), leaf, kImageCode);
}

RepairTreeItem* RepairTreeModel::AddListedPart(int position) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  const std::vector<PartRecord>* parts = menu_item_->section->parts;
  if (parts == nullptr || position < 0 || static_cast<size_t>(position) >= parts->size()) {
    return nullptr;
  }
  return AddDataItem(PartItemText((*parts)[static_cast<size_t>(position)]), position, kImagePart);
}

RepairTreeItem* RepairTreeModel::EnterNewPart(const PartRecord& part) {
  if (menu_item_ == nullptr || menu_item_->section == nullptr) return nullptr;
  new_parts_.push_back(part);
  return AddDataItem(PartItemText(part),
                     kHandPartData + static_cast<int32_t>(new_parts_.size() - 1), kImagePart);
}

RepairTreeModel::CodeSetLookup ConfigCodeSetLookup() {
  return [](bool warranty, const std::string& imei, std::string* forms_path) {
    return warranty ? GetWarrantyCodeSet(imei, forms_path)
                    : GetNonWarrantyCodeSet(imei, forms_path);
  };
}

}  // namespace kestrova
