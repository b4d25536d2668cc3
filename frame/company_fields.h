// The local company tables' field table: every stored column of a company, the
// record property it carries, the table or tables it lives in and how its value is
// written. Both the library's company store and the host's company-information
// manager read and write the tables through it, so that a company one of them
// stores is the one the other loads.
//
//   KJYWRXXB     the main table, one row per agent code KJYWRBM: the company's own data;
//   KJYWRXXBMFB  the vice table, one row per local registration id KJYWRID: one
//                registration (branch, department) of a company, joined to its
//                main row through KJYWRBM.
//
// Columns reach SQL only from this table; values only as bound parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame/prop_info.h"

namespace vv {

class TBusinessObject;

// Where a field-table row's column lives.
enum FieldTableKind : uint8_t {
  kMainTable = 0,   // KJYWRXXB only
  kViceTable = 1,   // KJYWRXXBMFB only
  kBothTables = 2,  // both: the columns that join a registration to its company
};

// How a field-table row's value is written. Only bare against the rest matters:
// a bare value is bound as an integer when it reads as one, every other as text.
enum FieldValueType : uint8_t {
  kBareValue = 0,  // integer and Boolean properties ("1"/"0")
  kAmountValue = 1,
  kTextValue = 2,
  kFlagValue = 3,
};

// How a stored column's text reads back into its property.
enum FieldReadRule : uint8_t {
  kReadAsStored = 0,      // as the property converts text: a text it cannot take fails the read
  kUnreadableIsZero = 1,  // a date-time whose text is empty or no date-time reads as the zero
                          // date-time, so that one odd row cannot make every company unloadable
};

// One row of the field table.
struct CompanyField {
  const char* field;  // the column
  const char* prop;   // the record's property
  uint8_t tableKind;  // FieldTableKind
  uint8_t valueType;  // FieldValueType
  uint8_t readRule = kReadAsStored;  // FieldReadRule
};

// The field table. Its order is the column order of every INSERT and SET list.
// Ten columns carry a property of another name; GXSJ carries the record's
// HDXXTime, so that the once-a-day update limit survives a restart. Older stores
// leave GXSJ empty or write it in forms of their own: such a time reads as "not
// yet updated".
inline constexpr CompanyField kCompanyFields[] = {
    {"KJYWRID", "KJYWRID", kBothTables, kBareValue},
    {"KJYWRBM", "KJYWRBM", kBothTables, kTextValue},
    {"SBMS", "SBMS", kBothTables, kBareValue},
    {"YXBZ", "YXBZ", kBothTables, kBareValue},
    {"KJYWRMC", "KJYWRMC", kMainTable, kTextValue},
    {"DZBSZH", "DZBSZH", kMainTable, kTextValue},
    {"NSRSBH", "SWDJZH", kMainTable, kTextValue},
    {"ZGSWJG", "ZGSWJG", kMainTable, kTextValue},
    {"ZGSWJGMC", "ZGSWJGMC", kMainTable, kTextValue},
    {"DJXH", "DJXH", kMainTable, kTextValue},
    {"XJHZBZ", "XJHZBZ", kMainTable, kTextValue},
    {"DZ", "LXDZ", kMainTable, kTextValue},
    {"DH", "LXDH", kMainTable, kTextValue},
    {"YZBM", "YZBM", kMainTable, kTextValue},
    {"DZXX", "DZXX", kMainTable, kTextValue},
    {"CWFZR", "CWFZR", kMainTable, kTextValue},
    {"FRDB", "FRDB", kMainTable, kTextValue},
    {"HY", "HYDM", kMainTable, kTextValue},
    {"HYMC", "HYMC", kMainTable, kTextValue},
    {"DJZCLX", "JJLX", kMainTable, kTextValue},
    {"JJLXMC", "JJLXMC", kMainTable, kTextValue},
    {"GSGBZE", "GSGBZE", kMainTable, kAmountValue},
    {"BSRXM", "BSRXM", kMainTable, kTextValue},
    {"SFTDHY", "SFTDHY", kMainTable, kFlagValue},
    {"XSJGDM", "XSJGDM", kMainTable, kTextValue},
    {"DWLSGX_DM", "DWLSGX_DM", kMainTable, kTextValue},
    {"ZGSWSKFJ_DM", "ZGSWSKFJ_DM", kMainTable, kTextValue},
    {"SSGLY_DM", "SSGLY_DM", kMainTable, kTextValue},
    {"NJBABZ", "NJBABZ", kMainTable, kBareValue},
    {"NJLQBABZ", "NJLQBABZ", kMainTable, kBareValue},
    {"GXBZ", "GXBZ", kMainTable, kBareValue},
    {"DLB_LXR", "LXR", kMainTable, kTextValue},
    {"DLB_QQ", "QQHM", kMainTable, kTextValue},
    {"DLB_DLFWDQSJ", "DLFWDQSJ", kMainTable, kTextValue},
    {"SFZDGS", "SFZDGS", kMainTable, kBareValue},
    {"DJXHGHBZ", "DJXHGHBZ", kMainTable, kBareValue},
    {"FBMSBBABZ", "FBMSBBABZ", kMainTable, kBareValue},
    {"KJYWRBM_OLD", "KJYWRBM_OLD", kMainTable, kTextValue},
    {"SWGLM", "SWGLM", kMainTable, kTextValue},
    {"SFTFDW", "SFTFDW", kMainTable, kBareValue},
    {"ZGSWSKFJ_MC", "ZGSWSKFJ_MC", kMainTable, kTextValue},
    {"KZZTDJLX_DM", "KZZTDJLX_DM", kMainTable, kTextValue},
    {"KZZTDJLX_MC", "KZZTDJLX_MC", kMainTable, kTextValue},
    {"DJRQ", "DJRQ", kMainTable, kTextValue},
    {"JDXZDM", "JDXZDM", kMainTable, kTextValue},
    {"YHM", "YHM", kMainTable, kTextValue},
    {"ZCLY", "ZCLY", kMainTable, kTextValue},
    {"GXSJ", "HDXXTime", kMainTable, kTextValue, kUnreadableIsZero},
    {"SFSSGS", "SFSS", kMainTable, kBareValue},
    {"REGISTETIME", "REGISTETIME", kMainTable, kTextValue},
    {"FBMSBSFQY", "FBMSBSFQY", kViceTable, kBareValue},
    {"BMBH", "BMBH", kViceTable, kTextValue},
    {"BMMC", "BMMC", kViceTable, kTextValue},
    {"BZ", "BZ", kViceTable, kTextValue},
};

// The companies, one row per registration with its company's main row; a
// registration without one still loads, its main columns NULL. Of the columns
// both tables hold, the first (the registration's) is the one read.
inline constexpr const char* kLoadCompaniesSQL =
    "SELECT * FROM KJYWRXXBMFB t1 LEFT JOIN KJYWRXXB t2 ON t1.KJYWRBM = t2.KJYWRBM";

// The integer a bare value is bound as when the whole text reads as one, so that
// it is stored as the number it stands for; none for every other value, bound as text.
std::optional<int64_t> BareIntegerOf(uint8_t valueType, const std::string& text);

// The text a NULL column gives a property of that type code: "0" for integer
// properties, the zero date-time for dates (the text "0" is no date, and one NULL
// date must not fail a load), else the empty text.
std::string NullPropText(int typeCode);

// Sets prop (the property of field) of object from the column's stored text,
// which a text property takes as it is; isNull tells a NULL column, which gives
// nullText (NullPropText of the property's type code). A text the property cannot
// take raises the property's conversion error, except under kUnreadableIsZero,
// where it gives nullText too.
void SetStoredColumn(TBusinessObject& object, const PropInfo& prop, const CompanyField& field, const std::string& text,
                     bool isNull, const std::string& nullText);

}  // namespace vv
