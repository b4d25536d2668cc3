// The database's text form of a date-time, "yyyy-mm-dd hh:nn:ss" in whole
// seconds. A TDateTime counts days from 1899-12-30; before that day the whole
// part is negative and the fraction still counts forward from midnight.
#pragma once

#include <string>
#include <string_view>

#include "frame/text/dates.h"

namespace vvhost {

// dt as "yyyy-mm-dd hh:nn:ss", rounded to the nearest second. A value outside
// the years 1 to 9999 gives the empty text.
std::string DateTimeToText(vv::TDateTime dt);

// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (month, day and
// time parts of one or two digits, "/" also taken as the date separator, a "T"
// also taken between date and time, a fraction of the second allowed and rounded
// away). False when the text is no valid date-time.
bool TextToDateTime(std::string_view text, vv::TDateTime& out);

}  // namespace vvhost
