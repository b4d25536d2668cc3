#include "hostapp/code_dict_stand_ins.h"

namespace vvhost {

std::string CodeDict::GetName(const std::string& code) {
  Note("GetName", {code});
  auto it = names.find(code);
  return it == names.end() ? "" : it->second;
}

CodeDictService::CodeDictService()
    : jjlx(vv::Make<CodeDict>()), hy(vv::Make<CodeDict>()), option(vv::Make<CodeDictOption>()) {}

ComPtr<vv::ICodeDict> CodeDictService::GetJJLXDict() {
  Note("GetJJLXDict");
  return jjlx;
}
ComPtr<vv::ICodeDict> CodeDictService::GetHYDict() {
  Note("GetHYDict");
  return hy;
}
ComPtr<vv::ICodeDictOption> CodeDictService::GetCodeDictOption() {
  Note("GetCodeDictOption");
  return option;
}

int CodeDictService::Reload(int flag) {
  Note("Reload", {std::to_string(flag)});
  return reloadResult;
}

}  // namespace vvhost
