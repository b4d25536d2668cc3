// Published properties: the run-time description of the properties a business
// object exposes by index and by name.
//
// Every class derived from TBusinessObject declares its published properties in one
// constexpr table, which starts with its parent's table, and answers it from the
// virtual ClassInfo:
//
//   class TColumnSetItem : public vv::Implements<vv::TBusinessObject, IColumnSetItem> {
//     std::string FName;
//     int32_t FWidth = 0;
//     bool FVisible = false;
//     double FAmount = 0;
//     int32_t GetIndex() const;
//     void SetVisible(bool value);
//    public:
//     static constexpr auto kPublished = vv::Publish<vv::TBusinessObject>(
//         "TColumnSetItem",
//         vv::Field<&TColumnSetItem::FName>("Name"),                    // read and write the field
//         vv::Field<&TColumnSetItem::FWidth>("Width"),
//         vv::Property<&TColumnSetItem::FVisible, &TColumnSetItem::SetVisible>("Visible"),
//         vv::ReadOnly<&TColumnSetItem::GetIndex>("Index"),
//         vv::Field<&TColumnSetItem::FAmount>("Amount", vv::kCurrencyType));
//     vv::PublishedClass ClassInfo() const noexcept override { return kPublished; }
//   };
//
// The C++ type of a member gives its property type: bool is Boolean, int32_t
// Integer, int64_t Int64, std::string WideString, double Double, char AnsiChar,
// char16_t WideChar, vv::TriState TriState, vv::PropValue Variant, a pointer to a
// business object a class reference, ComPtr<I> an interface. A second argument
// names another type that fits the member: the other string kinds, Currency, TDate,
// TTime, TDateTime, an enumeration (EnumType), a set held as a uint32_t bit mask
// (SetType), or a type that is never read or written as a value (method, record,
// static and dynamic array). A type that does not fit the member does not compile.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>

#include "frame/com.h"

namespace vv {

class TBusinessObject;

// The kinds of type a published property can have.
enum class TypeKind : uint8_t {
  kUnknown,
  kInteger,      // 32-bit integer
  kChar,         // 8-bit character
  kEnumeration,  // Boolean and TriState included
  kFloat,        // every floating-point type; the type name tells them apart
  kString,       // short string
  kSet,
  kClass,        // object reference
  kMethod,       // event
  kWChar,        // wide character
  kLString,      // long (8-bit) string
  kWString,      // wide string
  kVariant,
  kArray,        // static array
  kRecord,
  kInterface,
  kInt64,
  kDynArray,
};

// Letter case ignored, ASCII letters only: property, type and element names.
constexpr bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// An enumeration type: its name and its elements in ordinal order, the first one
// having ordinal minValue. Sets use the element type of their members.
struct EnumTypeInfo {
  const char* name = "";
  std::span<const char* const> names;
  int32_t minValue = 0;

  constexpr EnumTypeInfo() = default;
  template <size_t N>
  constexpr EnumTypeInfo(const char* typeName, const char* const (&elements)[N], int32_t min = 0)
      : name(typeName), names(elements), minValue(min) {}

  constexpr int32_t MaxValue() const noexcept {
    return minValue + static_cast<int32_t>(names.size()) - 1;
  }
  // The element of that ordinal, or nullptr outside the type.
  constexpr const char* NameOf(int64_t ordinal) const noexcept {
    if (ordinal < minValue || ordinal > MaxValue()) return nullptr;
    return names[static_cast<size_t>(ordinal - minValue)];
  }
  // Answers True and the ordinal of the element with that name, letter case ignored.
  constexpr bool Find(std::string_view element, int32_t& ordinal) const noexcept {
    for (size_t i = 0; i < names.size(); ++i) {
      if (SameName(names[i], element)) {
        ordinal = minValue + static_cast<int32_t>(i);
        return true;
      }
    }
    return false;
  }
};

inline constexpr const char* kBooleanNames[] = {"False", "True"};
inline constexpr EnumTypeInfo kBooleanElements{"Boolean", kBooleanNames};

// Three-state flags: All stands for "either".
enum class TriState : int8_t { All = -1, No = 0, Yes = 1 };
inline constexpr const char* kTriStateNames[] = {"All", "No", "Yes"};
inline constexpr EnumTypeInfo kTriStateElements{"TriState", kTriStateNames, -1};

// A property's type: its kind, its name as the type is declared ("Integer",
// "Currency", "TDateTime"), and for enumerations and sets the element type (no
// elements for the other kinds).
struct PropType {
  TypeKind kind = TypeKind::kUnknown;
  const char* name = "";
  EnumTypeInfo elements;
};

inline constexpr PropType kIntegerType{TypeKind::kInteger, "Integer", {}};
inline constexpr PropType kInt64Type{TypeKind::kInt64, "Int64", {}};
inline constexpr PropType kWideStringType{TypeKind::kWString, "WideString", {}};
inline constexpr PropType kAnsiStringType{TypeKind::kLString, "AnsiString", {}};
inline constexpr PropType kShortStringType{TypeKind::kString, "ShortString", {}};
inline constexpr PropType kAnsiCharType{TypeKind::kChar, "AnsiChar", {}};
inline constexpr PropType kWideCharType{TypeKind::kWChar, "WideChar", {}};
inline constexpr PropType kDoubleType{TypeKind::kFloat, "Double", {}};
inline constexpr PropType kCurrencyType{TypeKind::kFloat, "Currency", {}};
inline constexpr PropType kDateType{TypeKind::kFloat, "TDate", {}};
inline constexpr PropType kTimeType{TypeKind::kFloat, "TTime", {}};
inline constexpr PropType kDateTimeType{TypeKind::kFloat, "TDateTime", {}};
inline constexpr PropType kBooleanType{TypeKind::kEnumeration, "Boolean", kBooleanElements};
inline constexpr PropType kTriStateType{TypeKind::kEnumeration, "TriState", kTriStateElements};
inline constexpr PropType kVariantType{TypeKind::kVariant, "Variant", {}};

constexpr PropType EnumType(const EnumTypeInfo& elements) {
  return {TypeKind::kEnumeration, elements.name, elements};
}
constexpr PropType SetType(const char* name, const EnumTypeInfo& elements) {
  return {TypeKind::kSet, name, elements};
}
constexpr PropType ClassType(const char* name) { return {TypeKind::kClass, name, {}}; }
constexpr PropType InterfaceType(const char* name) { return {TypeKind::kInterface, name, {}}; }
constexpr PropType MethodType(const char* name) { return {TypeKind::kMethod, name, {}}; }
constexpr PropType RecordType(const char* name) { return {TypeKind::kRecord, name, {}}; }
constexpr PropType StaticArrayType(const char* name) { return {TypeKind::kArray, name, {}}; }
constexpr PropType DynArrayType(const char* name) { return {TypeKind::kDynArray, name, {}}; }

// A property's value as it travels between a property and the rules that read
// and write it: ordinals (integers, characters, enumerations, set masks) as
// integers, floating-point numbers, texts, object and interface references. It is
// also the value of a Variant property.
class PropValue {
 public:
  enum class Kind { kEmpty, kBoolean, kInteger, kFloat, kText, kObject, kInterface };

  PropValue() = default;
  static PropValue Boolean(bool v) { return PropValue(Store(std::in_place_index<1>, v)); }
  static PropValue Integer(int64_t v) { return PropValue(Store(std::in_place_index<2>, v)); }
  static PropValue Float(double v) { return PropValue(Store(std::in_place_index<3>, v)); }
  static PropValue Text(std::string v) { return PropValue(Store(std::in_place_index<4>, std::move(v))); }
  static PropValue Object(TBusinessObject* v) { return PropValue(Store(std::in_place_index<5>, v)); }
  static PropValue Interface(ComPtr<IInterface> v) {
    return PropValue(Store(std::in_place_index<6>, std::move(v)));
  }

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  // Each accessor requires the value to be of its kind.
  bool boolean() const { return std::get<1>(v_); }
  int64_t integer() const { return std::get<2>(v_); }
  double floating() const { return std::get<3>(v_); }
  const std::string& text() const { return std::get<4>(v_); }
  TBusinessObject* object() const { return std::get<5>(v_); }
  const ComPtr<IInterface>& interface() const { return std::get<6>(v_); }

  friend bool operator==(const PropValue&, const PropValue&) = default;

 private:
  using Store = std::variant<std::monostate, bool, int64_t, double, std::string, TBusinessObject*,
                             ComPtr<IInterface>>;
  explicit PropValue(Store v) : v_(std::move(v)) {}
  Store v_;
};

// Reads a property of an object (the object must be of the property's class).
using PropGetter = PropValue (*)(TBusinessObject& obj);
// Writes a value of the property's shape: an integer for ordinal kinds, a float,
// a text, an object or interface reference, any value for a Variant.
using PropSetter = void (*)(TBusinessObject& obj, const PropValue& value);

// Writes a text into a text property as it stands (no conversion, no copy
// between).
using PropTextSetter = void (*)(TBusinessObject& obj, const std::string& text);
// The same for a text its caller gives up: the property takes it as it is.
using PropTextTaker = void (*)(TBusinessObject& obj, std::string&& text);

struct PropInfo;

// Copies the property from one object of its class to another as its value
// stands, through its getter and setter; False, with nothing written, where the
// variant rules would not give the value back unchanged (an ordinal without an
// element, set bits beyond the elements).
using PropCopier = bool (*)(const PropInfo& info, TBusinessObject& to, TBusinessObject& from);

// One published property: name, type, and its read and write access (nullptr
// where the property has none). Text properties also take their text directly;
// plain values also copy between objects of one class directly.
struct PropInfo {
  const char* name = "";
  PropType type;
  PropGetter get = nullptr;
  PropSetter set = nullptr;
  PropTextSetter setText = nullptr;
  PropCopier copy = nullptr;
  PropTextTaker takeText = nullptr;
};

// The hash of a name with ASCII letter case ignored, as SameName compares.
constexpr uint32_t NameHash(std::string_view name) noexcept {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

// The slots of the name index of n properties: a power of two, at least twice n.
constexpr size_t NameSlotCount(size_t n) noexcept {
  size_t slots = 1;
  while (slots < 2 * n) slots <<= 1;
  return slots;
}

// The published properties of a class, ancestors' first, and the class's name.
// nameSlots is the name index Publish makes: open addressing on NameHash, each
// slot the property's index + 1 (0 empty); a table made without one is searched
// in order.
struct PublishedClass {
  const char* className = "";
  std::span<const PropInfo> props;
  std::span<const uint16_t> nameSlots;
};

// What Publish builds: the constexpr table a class declares as kPublished.
template <size_t N>
struct PropTable {
  const char* className = "";
  std::array<PropInfo, N> props{};
  std::array<uint16_t, NameSlotCount(N)> nameSlots{};

  constexpr operator PublishedClass() const noexcept { return {className, props, nameSlots}; }
};

// The property of class c named name (letter case ignored), or nullptr.
constexpr const PropInfo* FindPublished(const PublishedClass& c, std::string_view name) noexcept {
  if (c.nameSlots.empty()) {
    for (const PropInfo& p : c.props)
      if (SameName(p.name, name)) return &p;
    return nullptr;
  }
  const size_t mask = c.nameSlots.size() - 1;
  for (size_t at = NameHash(name) & mask; c.nameSlots[at]; at = (at + 1) & mask) {
    const PropInfo& p = c.props[c.nameSlots[at] - 1u];
    if (SameName(p.name, name)) return &p;
  }
  return nullptr;
}

namespace prop_detail {

template <class M>
struct Member;
template <class T, class C>
struct Member<T C::*> {
  using Class = C;
  using Type = T;
};

template <class F>
struct Result;
template <class R, class... A>
struct Result<R(A...)> { using type = R; };
template <class R, class... A>
struct Result<R(A...) const> { using type = R; };
template <class R, class... A>
struct Result<R(A...) noexcept> { using type = R; };
template <class R, class... A>
struct Result<R(A...) const noexcept> { using type = R; };

template <class T>
struct IsComPtr : std::false_type {};
template <class I>
struct IsComPtr<ComPtr<I>> : std::true_type {
  using Interface = I;
};

// The value type of a property read through M: a field's type or a getter's result.
template <auto M>
using ValueOf = std::remove_cvref_t<typename std::conditional_t<
    std::is_function_v<typename Member<decltype(M)>::Type>,
    Result<typename Member<decltype(M)>::Type>,
    std::type_identity<typename Member<decltype(M)>::Type>>::type>;

// constexpr, not consteval: it stands as a default argument of consteval functions,
// which not every compiler evaluates as an immediate invocation.
template <class T>
constexpr PropType DefaultType() {
  if constexpr (std::is_same_v<T, bool>) return kBooleanType;
  else if constexpr (std::is_same_v<T, TriState>) return kTriStateType;
  else if constexpr (std::is_same_v<T, int32_t>) return kIntegerType;
  else if constexpr (std::is_same_v<T, int64_t>) return kInt64Type;
  else if constexpr (std::is_same_v<T, std::string>) return kWideStringType;
  else if constexpr (std::is_same_v<T, double>) return kDoubleType;
  else if constexpr (std::is_same_v<T, char>) return kAnsiCharType;
  else if constexpr (std::is_same_v<T, char16_t>) return kWideCharType;
  else if constexpr (std::is_same_v<T, PropValue>) return kVariantType;
  else if constexpr (std::is_pointer_v<T>) return ClassType("TObject");
  else if constexpr (IsComPtr<T>::value) return InterfaceType("IInterface");
  else static_assert(sizeof(T) == 0, "name the property's type: EnumType, SetType, RecordType...");
}

// Whether a member of C++ type T can hold a property of kind k.
template <class T>
consteval bool Fits(TypeKind k) {
  using K = TypeKind;
  if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>) return k == K::kEnumeration;
  else if constexpr (std::is_same_v<T, int32_t>) return k == K::kInteger;
  else if constexpr (std::is_same_v<T, int64_t>) return k == K::kInt64;
  else if constexpr (std::is_same_v<T, uint32_t>) return k == K::kSet;
  else if constexpr (std::is_same_v<T, std::string>)
    return k == K::kString || k == K::kLString || k == K::kWString;
  else if constexpr (std::is_same_v<T, double>) return k == K::kFloat;
  else if constexpr (std::is_same_v<T, char>) return k == K::kChar;
  else if constexpr (std::is_same_v<T, char16_t>) return k == K::kWChar;
  else if constexpr (std::is_same_v<T, PropValue>) return k == K::kVariant;
  else if constexpr (std::is_pointer_v<T>) return k == K::kClass;
  else if constexpr (IsComPtr<T>::value) return k == K::kInterface;
  else return k == K::kMethod || k == K::kRecord || k == K::kArray || k == K::kDynArray;
}

// Method, record and array members: described, never read or written as values.
template <class T>
inline constexpr bool kOpaque = Fits<T>(TypeKind::kMethod);

[[noreturn]] void RaiseForeignProperty();

// obj itself, named through an expression that depends on C, so that its dynamic
// type is asked for where TBusinessObject is complete (clang asks at the template's
// definition otherwise).
template <class C>
TBusinessObject& DependentObject(TBusinessObject& obj) {
  return obj;
}

// The object as the class that declares the member; a descriptor of another
// class (a list given at construction that does not fit) raises EPropertyError.
template <auto M>
auto& Cast(TBusinessObject& obj) {
  using C = typename Member<decltype(M)>::Class;
  static_assert(std::is_base_of_v<TBusinessObject, C>, "published members belong to business objects");
  // An object of the declaring class itself is the common case, and needs no search.
  if (typeid(DependentObject<C>(obj)) == typeid(C)) return static_cast<C&>(obj);
  auto* c = dynamic_cast<C*>(&obj);
  if (!c) RaiseForeignProperty();
  return *c;
}

template <class T>
PropValue ToValue(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return PropValue::Integer(v ? 1 : 0);
  else if constexpr (std::is_enum_v<T>) return PropValue::Integer(static_cast<int64_t>(v));
  else if constexpr (std::is_same_v<T, char>) return PropValue::Integer(static_cast<unsigned char>(v));
  else if constexpr (std::is_integral_v<T>) return PropValue::Integer(static_cast<int64_t>(v));
  else if constexpr (std::is_same_v<T, double>) return PropValue::Float(v);
  else if constexpr (std::is_same_v<T, std::string>) return PropValue::Text(v);
  else if constexpr (std::is_same_v<T, PropValue>) return v;
  else if constexpr (std::is_pointer_v<T>) return PropValue::Object(v);
  else if constexpr (IsComPtr<T>::value) return PropValue::Interface(ComPtr<IInterface>(v.get()));
  else return PropValue();  // method, record and arrays have no value form
}

[[noreturn]] void RaiseReferenceMismatch();

template <class T>
T FromValue(const PropValue& v) {
  if constexpr (std::is_same_v<T, bool>) return v.integer() != 0;
  else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) return static_cast<T>(v.integer());
  else if constexpr (std::is_same_v<T, double>) return v.floating();
  else if constexpr (std::is_same_v<T, std::string>) return v.text();
  else if constexpr (std::is_same_v<T, PropValue>) return v;
  else if constexpr (std::is_pointer_v<T>) {
    if (!v.object()) return nullptr;
    auto* p = dynamic_cast<T>(v.object());
    if (!p) RaiseReferenceMismatch();
    return p;
  } else if constexpr (IsComPtr<T>::value) {
    if (!v.interface()) return nullptr;
    T p = QueryAs<typename IsComPtr<T>::Interface>(v.interface().get());
    if (!p) RaiseReferenceMismatch();
    return p;
  } else {
    return T{};
  }
}

template <auto G>
PropValue Get(TBusinessObject& obj) {
  auto& c = Cast<G>(obj);
  if constexpr (std::is_member_function_pointer_v<decltype(G)>) return ToValue<ValueOf<G>>((c.*G)());
  else return ToValue<ValueOf<G>>(c.*G);
}

template <auto S, class T>
void Set(TBusinessObject& obj, const PropValue& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    // The text as the value holds it: no copy between.
    auto& c = Cast<S>(obj);
    if constexpr (std::is_member_function_pointer_v<decltype(S)>) (c.*S)(value.text());
    else c.*S = value.text();
  } else if constexpr (!kOpaque<T>) {
    auto& c = Cast<S>(obj);
    if constexpr (std::is_member_function_pointer_v<decltype(S)>) (c.*S)(FromValue<T>(value));
    else c.*S = FromValue<T>(value);
  }
}

// The value types a copy passes as they stand; references and opaque members go
// through their value form.
template <class T>
inline constexpr bool kCopiesDirectly =
    !kOpaque<T> && !std::is_pointer_v<T> && !IsComPtr<T>::value;

template <auto G, class C>
decltype(auto) Read(C& c) {
  if constexpr (std::is_member_function_pointer_v<decltype(G)>) return (c.*G)();
  else return (c.*G);
}

template <auto G, auto S, class T>
bool Copy(const PropInfo& info, TBusinessObject& to, TBusinessObject& from) {
  // A field is read where it stands (a getter's value is taken as it comes), so
  // that a text copied field to field goes into the room the target already has
  // instead of being made anew. A setter takes a value of its own, which its
  // object's state cannot change under it.
  decltype(auto) v = Read<G>(Cast<G>(from));
  if constexpr (std::is_enum_v<T>) {
    if (!info.type.elements.NameOf(static_cast<int64_t>(v))) return false;
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    const size_t n = info.type.elements.names.size();
    if (n < 32 && (v >> n) != 0) return false;
  }
  auto& target = Cast<S>(to);
  constexpr bool kInPlace = std::is_reference_v<decltype(v)>;  // the source's own field
  if constexpr (std::is_member_function_pointer_v<decltype(S)>) {
    if constexpr (kInPlace) (target.*S)(T(v));
    else (target.*S)(std::move(v));
  } else if constexpr (kInPlace) {
    target.*S = v;
  } else {
    target.*S = std::move(v);
  }
  return true;
}

template <auto S>
void SetText(TBusinessObject& obj, const std::string& text) {
  auto& c = Cast<S>(obj);
  if constexpr (std::is_member_function_pointer_v<decltype(S)>) (c.*S)(text);
  else c.*S = text;
}

template <auto S>
void TakeText(TBusinessObject& obj, std::string&& text) {
  auto& c = Cast<S>(obj);
  if constexpr (std::is_member_function_pointer_v<decltype(S)>) (c.*S)(std::move(text));
  else c.*S = std::move(text);
}

}  // namespace prop_detail

// A published property read through Get (a field or a getter without arguments)
// and written through Set (a field, a setter taking the value, or nullptr for a
// read-only property). type defaults to the type of Get's value.
template <auto Get, auto Set, class T = prop_detail::ValueOf<Get>>
consteval PropInfo Property(const char* name, PropType type = prop_detail::DefaultType<T>()) {
  if (!prop_detail::Fits<T>(type.kind)) throw "the property's type does not fit its member";
  if ((type.kind == TypeKind::kEnumeration || type.kind == TypeKind::kSet) && type.elements.names.empty())
    throw "an enumeration or set needs its element type";
  if (std::is_same_v<T, bool> && type.elements.names.size() != 2) throw "a bool holds a two-element type";
  if (type.kind == TypeKind::kSet && type.elements.names.size() > 32)
    throw "a set holds at most 32 elements";
  PropInfo p{name, type, &prop_detail::Get<Get>, nullptr, nullptr, nullptr};
  if constexpr (!std::is_null_pointer_v<decltype(Set)>) {
    p.set = &prop_detail::Set<Set, T>;
    if constexpr (std::is_same_v<T, std::string>) {
      p.setText = &prop_detail::SetText<Set>;
      p.takeText = &prop_detail::TakeText<Set>;
    }
    if constexpr (prop_detail::kCopiesDirectly<T>) p.copy = &prop_detail::Copy<Get, Set, T>;
  }
  return p;
}

// A field read and written as it stands.
template <auto M>
consteval PropInfo Field(const char* name, PropType type = prop_detail::DefaultType<prop_detail::ValueOf<M>>()) {
  return Property<M, M>(name, type);
}

// A property without write access.
template <auto Get>
consteval PropInfo ReadOnly(const char* name,
                            PropType type = prop_detail::DefaultType<prop_detail::ValueOf<Get>>()) {
  return Property<Get, nullptr>(name, type);
}

// The table of a class named className: Parent's published properties, then own
// in declaration order. Two properties of one name (letter case ignored) do not
// compile.
template <class Parent, std::same_as<PropInfo>... P>
consteval auto Publish(const char* className, P... own) {
  constexpr size_t kInherited = std::tuple_size_v<decltype(Parent::kPublished.props)>;
  PropTable<kInherited + sizeof...(P)> t{className, {}};
  size_t n = 0;
  for (const PropInfo& p : Parent::kPublished.props) t.props[n++] = p;
  ((t.props[n++] = own), ...);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (SameName(t.props[i].name, t.props[j].name)) throw "a published property is declared twice";
  if (n >= 0xFFFF) throw "too many published properties";
  const size_t mask = t.nameSlots.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    size_t at = NameHash(t.props[i].name) & mask;
    while (t.nameSlots[at]) at = (at + 1) & mask;
    t.nameSlots[at] = static_cast<uint16_t>(i + 1);
  }
  return t;
}

}  // namespace vv
