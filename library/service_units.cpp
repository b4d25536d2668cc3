// The eight service units in the order in which they register.
#include "library/service_units.h"

#include "company/dkdj_company_mgr_unit.h"
#include "company/dlb_manger_impl.h"
#include "config/column_set_mgr_impl.h"
#include "config/czy_xx_mgr_impl.h"
#include "config/menu_mgr_impl.h"
#include "config/online_help_mgr_impl.h"
#include "config/report_fill_mode_impl.h"
#include "withholding/dkdj_mgr_impl.h"

namespace vv {

const ServiceUnit kServiceUnits[] = {
    {"TDKDJManager", &RegisterDKDJManager, &UnRegisterDKDJManager},
    {"TReportFillModeManager", &RegisterReportFillModeManager, &UnRegisterReportFillModeManager},
    {"TDLBManager", &RegisterDLBManager, &UnRegisterDLBManager},
    {"TMenuManager", &RegisterMenuManager, &UnRegisterMenuManager},
    {"TColumnSetManager", &RegisterColumnSetManager, &UnRegisterColumnSetManager},
    {"TOnlineHelpMgr", &RegisterOnlineHelpMgr, &UnRegisterOnlineHelpMgr},
    {"TCZYManager", &RegisterCZYManager, &UnRegisterCZYManager},
    {"TDKDJCompanyManager", &RegisterDKDJCompanyManager, &UnRegisterDKDJCompanyManager},
};

const size_t kServiceUnitCount = sizeof kServiceUnits / sizeof kServiceUnits[0];

}  // namespace vv
