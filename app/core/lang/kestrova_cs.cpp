// KESTROVA_CS: Chinese (simplified) texts of the main program. Ids it does
// not carry show in English.
#include "core/bridge/string_table.h"

namespace {

constexpr kestrova::StringEntry kChineseSimplified[] = {
    {27100, "详细信息"},
    {27101, "自动结果"},
    {27102, "手动显示"},
    {27103, "运行脚本"},
    {27104, "中止脚本"},
    {27105, "手动模式"},
    {27106, "退出手动"},
    {27204, "通过"},
    {27205, "失败"},
    {27402, "必须指定用户名"},
    {27410, "保存到注册表时出错"},
    {27422, "Kestrova"},
    {27423, "警告"},
    {28302, "通过"},
    {28303, "失败"},
    {30005, "密码无效"},
    {30010, "请输入高级模式密码，或按“取消”使用 Go/NoGo 模式。"},
    {30011, "请输入高级模式密码，或按“取消”返回 Go/NoGo 模式。"},
    {30012, "请输入高级模式密码，或按“取消”中止。"},
};

}  // namespace

KP_EXPORT_STRING_TABLE(KESTROVA_STRING_TABLE_SYMBOL, kChineseSimplified)
