// KESTROVA_CH: Chinese (traditional) texts of the main program. Ids it does
// not carry show in English.
#include "core/bridge/string_table.h"

namespace {

constexpr kestrova::StringEntry kChineseTraditional[] = {
    {27100, "詳細資料"},
    {27101, "自動結果"},
    {27102, "手動顯示"},
    {27103, "執行指令碼"},
    {27104, "中止指令碼"},
    {27105, "手動模式"},
    {27106, "結束手動"},
    {27204, "通過"},
    {27205, "失敗"},
    {27402, "必須指定使用者名稱"},
    {27410, "儲存至登錄時發生錯誤"},
    {27422, "Kestrova"},
    {27423, "警告"},
    {28302, "通過"},
    {28303, "失敗"},
    {30005, "密碼無效"},
    {30010, "請輸入進階模式密碼，或按「取消」使用 Go/NoGo 模式。"},
    {30011, "請輸入進階模式密碼，或按「取消」返回 Go/NoGo 模式。"},
    {30012, "請輸入進階模式密碼，或按「取消」中止。"},
};

}  // namespace

KP_EXPORT_STRING_TABLE(KESTROVA_STRING_TABLE_SYMBOL, kChineseTraditional)
