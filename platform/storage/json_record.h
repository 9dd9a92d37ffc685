// Declaring a record's JSON fields without pulling the JSON library into every header: the
// macro only names the fields; platform/storage/json.h does the encoding where a record is converted.
#pragma once

// Calls M(x) for each argument (up to 64).
#define TESSERA_PP_EXPAND_(x) x
// Yields its 65th argument, N: the 64 placeholders swallow what comes first. The caller puts the
// numbers 64 down to 1 after its own list, so each argument in that list pushes the numbers one
// place along. For (a, b, c) three places go to the list and 61 to the numbers 64 to 4, which
// leaves 3 in N. With 65 arguments N would be the last of them instead of a number.
#define TESSERA_PP_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...) N
// Counts its arguments. The number list must run down without a gap and start at the number of
// placeholders above, or each count comes out shifted. An empty list still passes one empty
// argument and counts as 1, so a record needs at least one field to compile. The expand wrapper
// has the text scanned again, for preprocessors that hand __VA_ARGS__ on as a single argument,
// such as the traditional one of MSVC.
#define TESSERA_PP_NARGS_(...) \
  TESSERA_PP_EXPAND_(TESSERA_PP_COUNT_(__VA_ARGS__, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1))
// Joins two tokens as they are given: operands of ## are not macro-expanded first.
#define TESSERA_PP_CAT2_(a, b) a##b
// The extra level lets the arguments expand before they are joined. Called directly, the macro
// above would paste the prefix to the name TESSERA_PP_NARGS_ and not to the count, giving no
// usable macro name; through this one, three fields give TESSERA_PP_EACH_3.
#define TESSERA_PP_CAT_(a, b) TESSERA_PP_CAT2_(a, b)
// The end of the chain. Nothing is put between the calls of M, so M has to bring its own
// semicolon, as the field macro below does.
#define TESSERA_PP_EACH_1(M, x) M(x)
// Each step handles the first argument and passes the rest to the step numbered one lower. One
// macro per count is needed because a macro is not expanded again inside its own expansion.
// EACH_3(M, a, b, c) becomes M(a) EACH_2(M, b, c), then M(a) M(b) EACH_1(M, c), then M(a) M(b)
// M(c), so the order of the list is kept.
#define TESSERA_PP_EACH_2(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_1(M, __VA_ARGS__))
#define TESSERA_PP_EACH_3(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_2(M, __VA_ARGS__))
#define TESSERA_PP_EACH_4(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_3(M, __VA_ARGS__))
#define TESSERA_PP_EACH_5(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_4(M, __VA_ARGS__))
#define TESSERA_PP_EACH_6(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_5(M, __VA_ARGS__))
#define TESSERA_PP_EACH_7(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_6(M, __VA_ARGS__))
#define TESSERA_PP_EACH_8(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_7(M, __VA_ARGS__))
#define TESSERA_PP_EACH_9(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_8(M, __VA_ARGS__))
#define TESSERA_PP_EACH_10(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_9(M, __VA_ARGS__))
#define TESSERA_PP_EACH_11(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_10(M, __VA_ARGS__))
#define TESSERA_PP_EACH_12(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_11(M, __VA_ARGS__))
#define TESSERA_PP_EACH_13(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_12(M, __VA_ARGS__))
#define TESSERA_PP_EACH_14(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_13(M, __VA_ARGS__))
#define TESSERA_PP_EACH_15(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_14(M, __VA_ARGS__))
#define TESSERA_PP_EACH_16(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_15(M, __VA_ARGS__))
#define TESSERA_PP_EACH_17(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_16(M, __VA_ARGS__))
#define TESSERA_PP_EACH_18(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_17(M, __VA_ARGS__))
#define TESSERA_PP_EACH_19(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_18(M, __VA_ARGS__))
#define TESSERA_PP_EACH_20(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_19(M, __VA_ARGS__))
#define TESSERA_PP_EACH_21(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_20(M, __VA_ARGS__))
#define TESSERA_PP_EACH_22(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_21(M, __VA_ARGS__))
#define TESSERA_PP_EACH_23(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_22(M, __VA_ARGS__))
#define TESSERA_PP_EACH_24(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_23(M, __VA_ARGS__))
#define TESSERA_PP_EACH_25(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_24(M, __VA_ARGS__))
#define TESSERA_PP_EACH_26(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_25(M, __VA_ARGS__))
#define TESSERA_PP_EACH_27(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_26(M, __VA_ARGS__))
#define TESSERA_PP_EACH_28(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_27(M, __VA_ARGS__))
#define TESSERA_PP_EACH_29(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_28(M, __VA_ARGS__))
#define TESSERA_PP_EACH_30(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_29(M, __VA_ARGS__))
#define TESSERA_PP_EACH_31(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_30(M, __VA_ARGS__))
#define TESSERA_PP_EACH_32(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_31(M, __VA_ARGS__))
#define TESSERA_PP_EACH_33(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_32(M, __VA_ARGS__))
#define TESSERA_PP_EACH_34(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_33(M, __VA_ARGS__))
#define TESSERA_PP_EACH_35(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_34(M, __VA_ARGS__))
#define TESSERA_PP_EACH_36(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_35(M, __VA_ARGS__))
#define TESSERA_PP_EACH_37(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_36(M, __VA_ARGS__))
#define TESSERA_PP_EACH_38(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_37(M, __VA_ARGS__))
#define TESSERA_PP_EACH_39(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_38(M, __VA_ARGS__))
#define TESSERA_PP_EACH_40(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_39(M, __VA_ARGS__))
#define TESSERA_PP_EACH_41(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_40(M, __VA_ARGS__))
#define TESSERA_PP_EACH_42(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_41(M, __VA_ARGS__))
#define TESSERA_PP_EACH_43(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_42(M, __VA_ARGS__))
#define TESSERA_PP_EACH_44(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_43(M, __VA_ARGS__))
#define TESSERA_PP_EACH_45(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_44(M, __VA_ARGS__))
#define TESSERA_PP_EACH_46(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_45(M, __VA_ARGS__))
#define TESSERA_PP_EACH_47(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_46(M, __VA_ARGS__))
#define TESSERA_PP_EACH_48(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_47(M, __VA_ARGS__))
#define TESSERA_PP_EACH_49(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_48(M, __VA_ARGS__))
#define TESSERA_PP_EACH_50(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_49(M, __VA_ARGS__))
#define TESSERA_PP_EACH_51(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_50(M, __VA_ARGS__))
#define TESSERA_PP_EACH_52(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_51(M, __VA_ARGS__))
#define TESSERA_PP_EACH_53(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_52(M, __VA_ARGS__))
#define TESSERA_PP_EACH_54(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_53(M, __VA_ARGS__))
#define TESSERA_PP_EACH_55(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_54(M, __VA_ARGS__))
#define TESSERA_PP_EACH_56(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_55(M, __VA_ARGS__))
#define TESSERA_PP_EACH_57(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_56(M, __VA_ARGS__))
#define TESSERA_PP_EACH_58(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_57(M, __VA_ARGS__))
#define TESSERA_PP_EACH_59(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_58(M, __VA_ARGS__))
#define TESSERA_PP_EACH_60(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_59(M, __VA_ARGS__))
#define TESSERA_PP_EACH_61(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_60(M, __VA_ARGS__))
#define TESSERA_PP_EACH_62(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_61(M, __VA_ARGS__))
#define TESSERA_PP_EACH_63(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_62(M, __VA_ARGS__))
// The longest list supported. A higher limit needs more steps here, more placeholders and numbers
// in the two counting macros, and a larger address array in FieldAddresses of json.h, which also
// has 64 places.
#define TESSERA_PP_EACH_64(M, x, ...) M(x) TESSERA_PP_EXPAND_(TESSERA_PP_EACH_63(M, __VA_ARGS__))
// Picks the step that matches the argument count, then calls it with the same arguments. M travels
// down the chain as a bare name, since a function-like macro expands only once a parenthesis
// follows it, which happens in each step's M(x).
#define TESSERA_PP_FOR_EACH_(M, ...) \
  TESSERA_PP_EXPAND_(TESSERA_PP_CAT_(TESSERA_PP_EACH_, TESSERA_PP_NARGS_(__VA_ARGS__))(M, __VA_ARGS__))

// Declares a record's JSON fields in declaration order. Put it inside the struct (in a public
// section), or after it in the struct's own namespace:
//   struct Level { int id = 0; std::string name; TESSERA_JSON_RECORD(Level, id, name) };
// Field types: records, std::vector, std::string, bool, integers, float, double,
// glm::vec2/3/4 (as {"x":..,"y":..}), raw pointers (run time only: written as null, never
// read), and whatever nlohmann converts by itself. Up to 64 fields. The visitors are templates,
// so nothing of the JSON library is compiled where a record is only declared.
#define TESSERA_JSON_FIELD_(field) tesseraIo_.Field(#field, tesseraSelf_.field);
// Defines two overloads with the same body: the const one serves writing and collecting field
// addresses, the other reading and copying into a record. For (Level, id, name) the body is
// Field("id", ...) and then Field("name", ...). The member's name is the stored key, so after a
// rename older text no longer fills that field. CopyRecord pairs fields by position, so both
// overloads must visit the same list. A member left out is neither stored nor copied by
// CopyRecord. A struct derived from a record, with no declaration of its own, is handled with the
// base's fields alone.
#define TESSERA_JSON_RECORD(Type, ...)                                               \
  template <class TesseraIo_>                                                        \
  [[maybe_unused]] static void TesseraJsonFields_(const Type& tesseraSelf_,          \
                                                 TesseraIo_& tesseraIo_) {         \
    TESSERA_PP_FOR_EACH_(TESSERA_JSON_FIELD_, __VA_ARGS__)                           \
  }                                                                                  \
  template <class TesseraIo_>                                                        \
  [[maybe_unused]] static void TesseraJsonFields_(Type& tesseraSelf_,                \
                                                 TesseraIo_& tesseraIo_) {         \
    TESSERA_PP_FOR_EACH_(TESSERA_JSON_FIELD_, __VA_ARGS__)                           \
  }
