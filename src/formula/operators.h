#pragma once
// The operators of formula text: the tokens the tokenizer reads, and the one table that ties
// each operator to its precedence level, its opcode and the text the printer writes. The
// parser and the printer both read the grammar's levels from here.

#include "code.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa::formula {

// Operator tokens; the brackets and "!" are read here too but compile to no operator.
enum class Operator : std::uint8_t {
    Plus,
    Minus,
    Star,
    Slash,
    OpenParen,
    CloseParen,
    Ampersand,
    Equal,
    Bang,
    Caret,
    Percent,
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual,
    NotEqual,
};

// The levels of the expression grammar, lowest precedence first. Comparison to Power are
// left-associative binary levels, Percent is postfix, Sign is prefix.
enum class Precedence : std::uint8_t {
    Comparison,
    Concatenation,
    Additive,
    Multiplicative,
    Power,
    Percent,
    Sign,
    Primary,
};

struct OperatorRule {
    Operator token;
    Precedence level;
    Opcode opcode;
    std::u16string_view text;
};

inline constexpr std::array<OperatorRule, 15> kOperatorRules = {{
    {Operator::Equal, Precedence::Comparison, Opcode::Equal, u"="},
    {Operator::Less, Precedence::Comparison, Opcode::Less, u"<"},
    {Operator::Greater, Precedence::Comparison, Opcode::Greater, u">"},
    {Operator::LessOrEqual, Precedence::Comparison, Opcode::LessOrEqual, u"<="},
    {Operator::GreaterOrEqual, Precedence::Comparison, Opcode::GreaterOrEqual, u">="},
    {Operator::NotEqual, Precedence::Comparison, Opcode::NotEqual, u"<>"},
    {Operator::Ampersand, Precedence::Concatenation, Opcode::Concatenate, u"&"},
    {Operator::Plus, Precedence::Additive, Opcode::Add, u"+"},
    {Operator::Minus, Precedence::Additive, Opcode::Subtract, u"-"},
    {Operator::Star, Precedence::Multiplicative, Opcode::Multiply, u"*"},
    {Operator::Slash, Precedence::Multiplicative, Opcode::Divide, u"/"},
    {Operator::Caret, Precedence::Power, Opcode::Power, u"^"},
    {Operator::Percent, Precedence::Percent, Opcode::Percent, u"%"},
    {Operator::Plus, Precedence::Sign, Opcode::UnaryPlus, u"+"},
    {Operator::Minus, Precedence::Sign, Opcode::UnaryMinus, u"-"},
}};

// The rule of an operator token at a level; null when the token is no operator there.
constexpr const OperatorRule* operatorRule(Operator token, Precedence level) {
    for (const OperatorRule& rule : kOperatorRules) {
        if (rule.token == token && rule.level == level)
            return &rule;
    }
    return nullptr;
}

// The position of each opcode's rule in the table; -1 for opcodes that are no operator. The
// evaluator asks this for nearly every reference it pushes, so it is one look-up.
inline constexpr std::array<std::int8_t, 256> kRuleOfOpcode = [] {
    std::array<std::int8_t, 256> positions{};
    positions.fill(-1);
    for (std::size_t i = 0; i < kOperatorRules.size(); ++i)
        positions[static_cast<std::uint8_t>(kOperatorRules[i].opcode)] =
            static_cast<std::int8_t>(i);
    return positions;
}();

// The rule of an opcode; null for opcodes that are no operator.
constexpr const OperatorRule* operatorRule(Opcode opcode) {
    const int position = kRuleOfOpcode[static_cast<std::uint8_t>(opcode)];
    return position < 0 ? nullptr : &kOperatorRules[static_cast<std::size_t>(position)];
}

// Whether the operator replaces its operands by their values before it does anything else.
// Unary plus is the one that leaves its operand as it is, a reference included.
constexpr bool takesValueOperands(Opcode opcode) {
    return opcode != Opcode::UnaryPlus && operatorRule(opcode) != nullptr;
}

// Whether the operator takes two operands, both as values.
constexpr bool takesTwoValueOperands(Opcode opcode) {
    const OperatorRule* rule = operatorRule(opcode);
    return rule && rule->level <= Precedence::Power;
}

} // namespace vexa::formula
