#pragma once

#include <QtGlobal>

// The controllers' codes the order tests send, as the shipped catalogue
// has them.
namespace OrderCodes {
constexpr quint8 Beat = 1;
constexpr quint8 Fire = 2;
constexpr quint8 Fault = 7;
constexpr quint8 FaultEnd = 9;
constexpr quint8 Reset = 11;
constexpr quint8 StartReport = 12;
} // namespace OrderCodes
