#pragma once

// Value kinds shared by the NF-e document model: money, date-times, the enumerations of the
// fiscal layouts and the owning typed collections.

#include "fiscal/base/Currency.h"
#include "fiscal/base/FscObjectList.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/base/tabelascodigos.h"

#include <memory>
#include <string>

namespace zv::nfe {

using base::Currency;

// Local date and time as a day count from 1899-12-30; 0 means "not set". A date-only value has no
// fraction, a time-only value only the fraction.
using base::TDateTime;

// Owning list typed to its item class (removed items and the remaining ones at destruction are
// destroyed by the list), with New creating an item with its defaults. Items never move in memory,
// so references to them stay valid while the list grows.
template <class T> class TFscCollection : public base::TFscObjectList<T> {
public:
    TFscCollection() = default;
    TFscCollection(const TFscCollection &) = delete;
    TFscCollection &operator=(const TFscCollection &) = delete;

    // Creates an item with its defaults, appends it and returns it.
    T &New() {
        this->itens_.push_back(std::make_unique<T>());
        return *this->itens_.back();
    }
};

} // namespace zv::nfe
