#pragma once

// The scale as the sale sees it: activate, read a weight within a time-out, deactivate. The till's
// scale component sits behind it; a test may put a scale of its own in its place.

#include <memory>
#include <string>

namespace zv::devices {
class TFscBAL;
}
namespace zv::app {
struct TVariaveisModulo;
}

namespace zv::sale {

class Balanca {
public:
    virtual ~Balanca() = default;
    // A scale model is configured (none means no scale).
    virtual bool TemModelo() const = 0;
    virtual void Ativar() = 0;
    virtual void Desativar() = 0;
    // The weight in kg, or 0 (nothing on it) or a negative status code instead.
    virtual double LePeso(int timeoutMs) = 0;
    virtual double UltimoPesoLido() const = 0;
};

// The till's scale component configured from the settings copied at start-up (model, port, speed).
class BalancaFsc : public Balanca {
public:
    explicit BalancaFsc(const app::TVariaveisModulo &v);
    ~BalancaFsc() override;

    bool TemModelo() const override;
    void Ativar() override;
    void Desativar() override;
    double LePeso(int timeoutMs) override;
    double UltimoPesoLido() const override;

    devices::TFscBAL &Componente() { return *bal_; }

private:
    std::unique_ptr<devices::TFscBAL> bal_;
};

// The data module's answer to a reading: a weight above 0 and up to the scale's capacity
// (BalancaPesoMaximoKg) is stable and becomes PesoBalanca; otherwise the status names what was read
// (above the capacity, or from the scale's last reading: overweight, negative, unstable, nothing on the
// scale; any other code keeps the previous text) and PesoBalanca is 0.
void BalancaLePeso(app::TVariaveisModulo &v, double peso, double ultimoPesoLido);

// The status of a reading above the scale's capacity.
std::string TextoPesoAcimaDoMaximo(int maximoKg);

// Status texts of a reading.
inline constexpr const char *kPesoEstavel = "Peso Estável";
inline constexpr const char *kPesoSobrepeso = "Sobrepeso!";
inline constexpr const char *kPesoNegativo = "Peso Negativo!";
inline constexpr const char *kPesoInstavel = "Peso Instavel!";
inline constexpr const char *kPesoColoqueProduto = "Coloque o produto sobre a Balança!";

} // namespace zv::sale
