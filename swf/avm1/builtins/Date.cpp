// Date: a time value in milliseconds since 1970-01-01 UTC (NaN for an invalid date), read and
// written in UTC or in the local time of the system's time zone (daylight saving included).
// The calendar is the proleptic Gregorian one of ECMAScript, so year 1 and negative times work.
//   new Date(0).toString() -> "Thu Jan 1 00:00:00 GMT+0000 1970" in a UTC zone
//   new Date(2001, 1, 3) -> local midnight of 3 February 2001 (years below 100 count from 1900)
//   Date.UTC(1983, 5, 25) -> 425347200000; Date.UTC(1983) -> undefined (a month is needed)
//   new Date(5.5).getTime() -> 5.5 (the time value keeps its fraction; getMilliseconds() 5)
// Each setter takes the fields it names and the smaller ones after them, keeps the others, and
// answers the new time value; a missing field keeps its value, NaN in any makes the date invalid.
#include "Builtins.h"

#include "../Vm.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace swf::avm1 {

namespace {

constexpr double kMsPerDay = 86400000.0;

class DateObject : public Object {
public:
    DateObject(Object* proto, double t) : Object(proto), time(t) {}
    bool textByDefault() const override { return true; }
    double time;
};

// Any finite time value names a day: there is no range limit, so 8.7e18 is in the year
// 276447232. NaN and the infinities print as "Invalid Date" and read as NaN.
bool valid(double t) {
    return std::isfinite(t);
}

double day(double t) {
    return std::floor(t / kMsPerDay);
}

double msWithinDay(double t) {
    const double r = std::fmod(t, kMsPerDay);
    return r < 0 ? r + kMsPerDay : r;
}

double daysInYear(double y) {
    if (std::fmod(y, 4) != 0) {
        return 365;
    }
    if (std::fmod(y, 100) != 0) {
        return 366;
    }
    return std::fmod(y, 400) != 0 ? 365 : 366;
}

double dayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double yearFromTime(double t) {
    const double d = day(t);
    double y = std::floor(d / 365.2425) + 1970;
    // The estimate is off by at most one or two years; past 2^53 days the arithmetic itself is
    // inexact, so the correction is bounded rather than run until it settles.
    for (int i = 0; i < 4 && dayFromYear(y) > d; ++i) {
        --y;
    }
    for (int i = 0; i < 4 && dayFromYear(y + 1) <= d; ++i) {
        ++y;
    }
    return y;
}

bool leap(double y) {
    return daysInYear(y) == 366;
}

// The first day (within the year) of each month, for a common year.
constexpr int kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int monthStart(int m, bool isLeap) {
    return kMonthStart[m] + (isLeap && m >= 2 ? 1 : 0);
}

struct Fields {
    double year, month, date, hours, minutes, seconds, ms, weekDay;
};

// An infinite time value reads as 1 January 1970, 00:00:00.000, on weekday 0.
Fields split(double t) {
    Fields f{};
    if (std::isinf(t)) {
        f.year = 1970;
        f.date = 1;
        return f;
    }
    f.year = yearFromTime(t);
    const double inYear = day(t) - dayFromYear(f.year);
    const bool isLeap = leap(f.year);
    int m = 0;
    while (m < 11 && inYear >= monthStart(m + 1, isLeap)) {
        ++m;
    }
    f.month = m;
    f.date = inYear - monthStart(m, isLeap) + 1;
    // The hours and the milliseconds are read from the time cut toward zero, the other fields
    // from the time itself; the two differ only for a negative fraction:
    //   -0.5 -> 31 Dec 1969 00:59:59.000 (day, minutes and seconds from -0.5, the rest from 0)
    const double within = msWithinDay(t);
    f.hours = std::floor(msWithinDay(std::trunc(t)) / 3600000.0);
    f.minutes = std::fmod(std::floor(within / 60000.0), 60);
    f.seconds = std::fmod(std::floor(within / 1000.0), 60);
    f.ms = std::fmod(msWithinDay(std::trunc(t)), 1000);
    f.weekDay = std::fmod(day(t) + 4, 7);
    if (f.weekDay < 0) {
        f.weekDay += 7;
    }
    return f;
}

// MakeDay and MakeDate: months past 11 or below 0 move the year; days and times overflow
// freely into the next unit.
double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) {
        return NAN;
    }
    year = std::trunc(year);
    month = std::trunc(month);
    if (std::fabs(year) > 1e12 || std::fabs(month) > 1e13) {
        return NAN; // far past any day a double counts exactly
    }
    const double y = year + std::floor(month / 12);
    const int m = static_cast<int>(month - std::floor(month / 12) * 12);
    return dayFromYear(y) + monthStart(m, leap(y)) + std::trunc(date) - 1;
}

double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) {
        return NAN;
    }
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 +
           std::trunc(ms);
}

double makeDate(const Fields& f) {
    return makeDay(f.year, f.month, f.date) * kMsPerDay +
           makeTime(f.hours, f.minutes, f.seconds, f.ms);
}

// The system zone's offset from UTC at the UTC time t, in ms (east is positive). Times beyond
// what the C library handles use the offset of the nearest year it does.
double zoneOffset(double t) {
    if (!std::isfinite(t)) {
        return 0;
    }
    const double seconds = std::clamp(std::floor(t / 1000.0), -62135596800.0, 253402300799.0);
    const auto s = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&s, &local)) {
        return 0;
    }
    return static_cast<double>(local.tm_gmtoff) * 1000.0;
}

double toLocal(double t) {
    return t + zoneOffset(t);
}

// The UTC time of a local time: the offset is looked up at the guess, so a time inside a
// daylight-saving change resolves as the C library resolves it.
double toUtc(double local) {
    if (!std::isfinite(local)) {
        return local;
    }
    const double guess = local - zoneOffset(local);
    return local - zoneOffset(guess);
}

double now() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

QString format(double t) {
    if (std::isnan(t)) {
        return QStringLiteral("Invalid Date");
    }
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const double offset = std::isinf(t) ? 0 : zoneOffset(t);
    const Fields f = split(t + offset);
    const int minutes = static_cast<int>(std::lround(std::fabs(offset) / 60000.0));
    return QStringLiteral("%1 %2 %3 %4:%5:%6 GMT%7%8%9 %10")
        .arg(QLatin1String(kDays[static_cast<int>(f.weekDay)]))
        .arg(QLatin1String(kMonths[static_cast<int>(f.month)]))
        .arg(numberToString(f.date))
        .arg(static_cast<int>(f.hours), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(f.minutes), 2, 10, QLatin1Char('0'))
        .arg(static_cast<int>(f.seconds), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(numberToString(f.year));
}

DateObject* self(Call& c) {
    return dynamic_cast<DateObject*>(c.self.object());
}

// A year below 100 given to the constructor, to Date.UTC or to setYear counts from 1900:
// 83 -> 1983, 0 -> 1900, -100 -> 1800; 100 and later are taken as they are.
double fullYear(double y) {
    const double whole = std::trunc(y);
    return whole < 100 ? 1900 + whole : whole;
}

// Fields from arguments, for the constructor and Date.UTC: year, month, then date (1 when
// missing) and the time fields (0 when missing). An undefined argument counts as missing, and
// so does every argument after it. The year is rounded down before the 1900 rule, and a year
// that is no number (NaN, Infinity) is the year 0; a month that is no number makes the date
// January of the year 0. Day and time fields are taken as they are, so an infinite one gives
// an infinite time value and NaN gives NaN:
//   (-0.5, 5) -> June 1899, (NaN, 5) -> June of year 0, (1983, 11, undefined) -> 1 Dec 1983
//   (1983, NaN, 25) -> 25 Jan of year 0, (1983, 5, Infinity) -> Infinity
//   (1983, 5, 25, undefined, 50) -> 25 Jun 1983 00:00:00 (the minutes are not read)
double fromArgs(Call& c, double year) {
    std::size_t given = 1;
    while (given < c.args.size() && given < 7 && !c.arg(given).isUndefined()) {
        ++given;
    }
    auto field = [&](std::size_t i, double missing) {
        return i < given ? c.vm.toNumber(c.arg(i)) : missing;
    };
    double y = std::isfinite(year) ? fullYear(std::floor(year)) : 0;
    double month = field(1, 0);
    if (!std::isfinite(month)) {
        y = 0;
        month = 0;
    }
    const double date = field(2, 1);
    const double h = field(3, 0), m = field(4, 0), sec = field(5, 0), ms = field(6, 0);
    const double d = makeDay(y, month, 1);
    return (d + std::trunc(date) - 1) * kMsPerDay + std::trunc(h) * 3600000.0 +
           std::trunc(m) * 60000.0 + std::trunc(sec) * 1000.0 + std::trunc(ms);
}

// A date changed by a setter holds at most 8.64e15 ms either side of 1970 (100,000,000
// days); one further out is invalid. The constructor has no such limit. Infinities are kept.
double timeClip(double t) {
    return std::isfinite(t) && std::fabs(t) > 8.64e15 ? NAN : t;
}

// new Date(): now; new Date(t): the time value t as it is; new Date(year, month, ...): local
// fields. Arguments are counted up to the first undefined one.
Value construct(Call& c) {
    if (!c.constructing) {
        return format(now());
    }
    std::size_t given = 0;
    while (given < c.args.size() && !c.arg(given).isUndefined()) {
        ++given;
    }
    double t = now();
    if (given == 1) {
        t = c.vm.toNumber(c.arg(0));
    } else if (given >= 2) {
        t = toUtc(fromArgs(c, c.vm.toNumber(c.arg(0))));
    }
    // The prototype is the constructor's current one, so a script can replace Date.prototype.
    Object* proto = c.vm.get(c.callee, QStringLiteral("prototype")).object();
    auto* d = c.vm.make<DateObject>(proto, t);
    markConstructed(c.vm, d, c.callee);
    return d;
}

// Date.UTC needs a year and a month; an undefined year or month answers undefined. The year is
// converted first, so a lone argument's valueOf still runs.
Value utc(Call& c) {
    if (c.args.empty() || c.arg(0).isUndefined()) {
        return {};
    }
    const double year = c.vm.toNumber(c.arg(0));
    if (c.args.size() < 2 || c.arg(1).isUndefined()) {
        return {};
    }
    return fromArgs(c, year);
}

// The getters: the field of the local or the UTC time; NaN for an invalid date.
enum class Field { Year, FullYear, Month, Date, Day, Hours, Minutes, Seconds, Ms };

template <Field F, bool Utc> Value getter(Call& c) {
    DateObject* d = self(c);
    if (!d) {
        return {};
    }
    if (std::isnan(d->time)) {
        return NAN;
    }
    const Fields f = split(Utc ? d->time : toLocal(d->time));
    switch (F) {
    case Field::Year:
        return f.year - 1900;
    case Field::FullYear:
        return f.year;
    case Field::Month:
        return f.month;
    case Field::Date:
        return f.date;
    case Field::Day:
        return f.weekDay;
    case Field::Hours:
        return f.hours;
    case Field::Minutes:
        return f.minutes;
    case Field::Seconds:
        return f.seconds;
    case Field::Ms:
        return f.ms;
    }
    return {};
}

Value getTime(Call& c) {
    DateObject* d = self(c);
    return d ? Value(d->time) : Value();
}

Value getTimezoneOffset(Call& c) {
    DateObject* d = self(c);
    if (!d) {
        return {};
    }
    return !valid(d->time) ? NAN : -zoneOffset(d->time) / 60000.0;
}

Value toString(Call& c) {
    DateObject* d = self(c);
    return d ? Value(format(d->time)) : Value();
}

Value setTime(Call& c) {
    DateObject* d = self(c);
    if (!d) {
        return {};
    }
    // setTime drops the fraction (toward zero), unlike the constructor.
    // An undefined time and an infinite one make the date invalid, in every version.
    const double t = c.arg(0).isUndefined() ? NAN : c.vm.toNumber(c.arg(0));
    d->time = std::isfinite(t) ? timeClip(std::trunc(t)) : NAN;
    return d->time;
}

// The setters write from field F on, one argument per field, as far as arguments go.
// setFullYear and setYear on an invalid date start from time 0, as the other setters cannot.
template <Field F, bool Utc> Value setter(Call& c) {
    DateObject* d = self(c);
    if (!d) {
        return {};
    }
    const bool year = F == Field::Year || F == Field::FullYear;
    double t = d->time;
    // On an invalid date the arguments are still converted (their valueOf runs) and the date
    // stays invalid; only setFullYear starts again from time 0.
    const bool invalid = !valid(t);
    if (invalid) {
        t = 0;
    }
    Fields f = split(Utc ? t : toLocal(t));
    double* order[] = {&f.year, &f.month, &f.date, &f.hours, &f.minutes, &f.seconds, &f.ms};
    int first = 0;
    int count = 7;
    switch (F) {
    case Field::Year:
    case Field::FullYear:
        first = 0, count = 3;
        break;
    case Field::Month:
        first = 1, count = 2;
        break;
    case Field::Date:
        first = 2, count = 1;
        break;
    case Field::Hours:
        first = 3, count = 4;
        break;
    case Field::Minutes:
        first = 4, count = 3;
        break;
    case Field::Seconds:
        first = 5, count = 2;
        break;
    case Field::Ms:
        first = 6, count = 1;
        break;
    case Field::Day:
        break;
    }
    if (c.args.empty()) {
        *order[first] = NAN;
    }
    for (int i = 0; i < count && i < static_cast<int>(c.args.size()); ++i) {
        // undefined is NaN here in every version, though SWF 6 converts it to 0 elsewhere.
        const Value& a = c.args[static_cast<std::size_t>(i)];
        *order[first + i] = a.isUndefined() ? NAN : c.vm.toNumber(a);
    }
    // A year that is no number is the year 0; setYear counts a year from 0 to 99 from 1900,
    // and takes a negative one as it is.
    if (year && !std::isfinite(f.year)) {
        f.year = 0;
    } else if (F == Field::Year && f.year >= 0 && f.year < 100) {
        f.year += 1900;
    }
    // A month of NaN is January of the same year; an infinite one, January of the year 0.
    if (std::isnan(f.month)) {
        f.month = 0;
    } else if (std::isinf(f.month)) {
        f.year = 0;
        f.month = 0;
    }
    if (invalid && F != Field::FullYear) {
        return NAN;
    }
    const double local = makeDate(f);
    d->time = timeClip(Utc ? local : toUtc(local));
    return d->time;
}

} // namespace

void registerDate(Vm& vm, Object* global) {
    Object* proto = vm.newObject();
    FunctionObject* ctor = vm.defineClass(global, "Date", construct, proto);
    ctor->makesOwnObject = true;
    vm.method(ctor, "UTC", utc, DontEnum | DontDelete | ReadOnly);
    vm.method(proto, "getDate", getter<Field::Date, false>);
    vm.method(proto, "getDay", getter<Field::Day, false>);
    vm.method(proto, "getFullYear", getter<Field::FullYear, false>);
    vm.method(proto, "getHours", getter<Field::Hours, false>);
    vm.method(proto, "getMilliseconds", getter<Field::Ms, false>);
    vm.method(proto, "getMinutes", getter<Field::Minutes, false>);
    vm.method(proto, "getMonth", getter<Field::Month, false>);
    vm.method(proto, "getSeconds", getter<Field::Seconds, false>);
    FunctionObject* time = vm.method(proto, "getTime", getTime);
    vm.method(proto, "getTimezoneOffset", getTimezoneOffset);
    vm.method(proto, "getYear", getter<Field::Year, false>);
    vm.method(proto, "getUTCDate", getter<Field::Date, true>);
    vm.method(proto, "getUTCDay", getter<Field::Day, true>);
    vm.method(proto, "getUTCFullYear", getter<Field::FullYear, true>);
    vm.method(proto, "getUTCHours", getter<Field::Hours, true>);
    vm.method(proto, "getUTCMilliseconds", getter<Field::Ms, true>);
    vm.method(proto, "getUTCMinutes", getter<Field::Minutes, true>);
    vm.method(proto, "getUTCMonth", getter<Field::Month, true>);
    vm.method(proto, "getUTCSeconds", getter<Field::Seconds, true>);
    vm.method(proto, "getUTCYear", getter<Field::Year, true>);
    vm.method(proto, "setDate", setter<Field::Date, false>);
    vm.method(proto, "setFullYear", setter<Field::FullYear, false>);
    vm.method(proto, "setHours", setter<Field::Hours, false>);
    vm.method(proto, "setMilliseconds", setter<Field::Ms, false>);
    vm.method(proto, "setMinutes", setter<Field::Minutes, false>);
    vm.method(proto, "setMonth", setter<Field::Month, false>);
    vm.method(proto, "setSeconds", setter<Field::Seconds, false>);
    vm.method(proto, "setTime", setTime);
    vm.method(proto, "setYear", setter<Field::Year, false>);
    vm.method(proto, "setUTCDate", setter<Field::Date, true>);
    vm.method(proto, "setUTCFullYear", setter<Field::FullYear, true>);
    vm.method(proto, "setUTCHours", setter<Field::Hours, true>);
    vm.method(proto, "setUTCMilliseconds", setter<Field::Ms, true>);
    vm.method(proto, "setUTCMinutes", setter<Field::Minutes, true>);
    vm.method(proto, "setUTCMonth", setter<Field::Month, true>);
    vm.method(proto, "setUTCSeconds", setter<Field::Seconds, true>);
    vm.method(proto, "toString", toString);
    // valueOf is getTime itself, the same function object.
    const QString valueOf = QStringLiteral("valueOf");
    proto->put(vm.key(valueOf), valueOf, time, DontEnum | DontDelete);
    // The class is constant: UTC, its prototype and its link.
    makeConstant(ctor);
}

} // namespace swf::avm1
