// The company manager's service unit: its class entered in and removed from the
// class registry under IDKDJCompanyManager's name. Kept apart from the manager's
// header, so that the unit table sees none of the company room's workers.
#pragma once

namespace vv {

void RegisterDKDJCompanyManager();
void UnRegisterDKDJCompanyManager();

}  // namespace vv
