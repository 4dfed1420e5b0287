/*
 * Declares drivers that read a weight from a scale, one class per model, behind the TFscBALClass
 * interface. CriarDriverBAL picks one by model value and passes its ownership to the caller, while
 * the TFscBAL it receives travels as a raw pointer. A driver overrides just the steps where its
 * scale differs: SolicitarPeso for the request, LeSerial and LePeso for the wait and the read,
 * InterpretarRepostaPeso for turning reply text into a number. Steps left alone come from
 * TFscBALClass or, for scales that must be asked again, from TFscBALPedidoRepetido.
 */
#pragma once

#include "devices/FscBAL.h"

#include <memory>

namespace zv::devices {

// The driver of a model; the generic driver for balNenhum, balGenerica and any unknown value.
std::unique_ptr<TFscBALClass> CriarDriverBAL(TFscBALModelo modelo, TFscBAL *AOwner);

// Drivers that ask with ENQ and keep asking while the scale answers "not stable".
class TFscBALPedidoRepetido : public TFscBALClass {
public:
    using TFscBALClass::TFscBALClass;
    // The true flag is what asks again during the wait; a listening driver calls the same wait
    // with false. Drivers derived from here supply only the interpretation of the reply, so a
    // change to this line reaches their timing too.
    double LePeso(int MillisecTimeOut) override { return AguardarRespostaPeso(MillisecTimeOut, true); }
};

class TFscBALFilizola : public TFscBALPedidoRepetido {
public:
    explicit TFscBALFilizola(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALToledo : public TFscBALClass {
public:
    explicit TFscBALToledo(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
    // Returns a reference into the driver, so it must not be kept after the driver is destroyed;
    // copy the text if it has to last longer.
    const std::string &Protocolo() const { return fpProtocolo; }
    int Decimais() const { return fpDecimais; }

protected:
    void gravarLogLeitura() override;

private:
    std::string fpProtocolo = "Não Definido";
    // Kept in the object, so a value set during one reading is still there for the next. A new
    // driver reports 1000 through Decimais() until this class changes it.
    int fpDecimais = 1000;
};

class TFscBALToledo2090 : public TFscBALClass {
public:
    explicit TFscBALToledo2090(TFscBAL *o);
    // Replaces the request step only: LePeso stays inherited, so the wait for the reply follows
    // the TFscBALClass rules.
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Five readings up to CR after one request; only three equal last readings make a weight.
class TFscBALToledo2180 : public TFscBALClass {
public:
    explicit TFscBALToledo2180(TFscBAL *o);
    // Overridden because one request brings several readings, which the single-reply wait of the
    // other drivers does not cover.
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Inherits both the reading loop and the interpretation of the 2180 and brings only its own
// constructor. Any change to those two methods changes this model as well.
class TFscBALToledoTi420 : public TFscBALToledo2180 {
public:
    explicit TFscBALToledoTi420(TFscBAL *o);
};

class TFscBALUrano : public TFscBALPedidoRepetido {
public:
    explicit TFscBALUrano(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALLucasTec : public TFscBALClass {
public:
    explicit TFscBALLucasTec(TFscBAL *o);
    // Has its own wait, so neither the repeated request of TFscBALPedidoRepetido nor a change made
    // there applies to this driver.
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;

protected:
    void gravarLogLeitura() override;
};

class TFscBALMagna : public TFscBALClass {
public:
    explicit TFscBALMagna(TFscBAL *o);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALDigitron : public TFscBALClass {
public:
    explicit TFscBALDigitron(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALMagellan : public TFscBALClass {
public:
    explicit TFscBALMagellan(TFscBAL *o);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;

private:
    // Separate from the member of the same name in TFscBALToledo: the classes are siblings, so
    // changing one has no effect on the other.
    int fpDecimais = 1000;
};

class TFscBALUranoPOP : public TFscBALClass {
public:
    explicit TFscBALUranoPOP(TFscBAL *o);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Lider sends its weight by itself: the driver only listens.
class TFscBALLider : public TFscBALClass {
public:
    explicit TFscBALLider(TFscBAL *o);
    // With false the wait never asks again, which suits a scale that transmits unprompted.
    double LePeso(int MillisecTimeOut) override { return AguardarRespostaPeso(MillisecTimeOut, false); }
    double InterpretarRepostaPeso(const std::string &aResposta) override;

protected:
    void gravarLogLeitura() override;
};

class TFscBALRinnert : public TFscBALPedidoRepetido {
public:
    explicit TFscBALRinnert(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALMuller : public TFscBALPedidoRepetido {
public:
    explicit TFscBALMuller(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALSaturno : public TFscBALClass {
public:
    explicit TFscBALSaturno(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALAFTS : public TFscBALClass {
public:
    explicit TFscBALAFTS(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Libratek streams "ST"/"US"/"OL" frames; the weight sits at its own window (7, 9).
class TFscBALLibratek : public TFscBALClass {
public:
    explicit TFscBALLibratek(TFscBAL *o);
    // Deliberately empty: the frames arrive without a request, so a caller that runs this step
    // sends no bytes.
    void SolicitarPeso() override {}
    // This driver replaces the two reading steps and leaves InterpretarRepostaPeso inherited, the
    // reverse of most classes here. Frame handling therefore belongs in LeSerial and LePeso.
    void LeSerial(int MillisecTimeOut) override;
    double LePeso(int MillisecTimeOut) override;
};

class TFscBALMicheletti : public TFscBALClass {
public:
    explicit TFscBALMicheletti(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALAlfa : public TFscBALClass {
public:
    explicit TFscBALAlfa(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALToledo9091_8530_8540 : public TFscBALClass {
public:
    explicit TFscBALToledo9091_8530_8540(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALWeightechWT1000 : public TFscBALPedidoRepetido {
public:
    explicit TFscBALWeightechWT1000(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;

protected:
    // Protected rather than private so that TFscBALWeightechWT3000_ABS can reach it from its own
    // interpretation.
    double regra(const std::string &aResposta, long tamanho, long posicao);
};

class TFscBALMarelCG62XL : public TFscBALPedidoRepetido {
public:
    explicit TFscBALMarelCG62XL(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Derives from the WT1000 driver to share regra, and through it also gets the repeated request of
// TFscBALPedidoRepetido. Its own InterpretarRepostaPeso replaces the WT1000 one.
class TFscBALWeightechWT3000_ABS : public TFscBALWeightechWT1000 {
public:
    explicit TFscBALWeightechWT3000_ABS(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALToledo2090N : public TFscBALClass {
public:
    explicit TFscBALToledo2090N(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALToledoBCS21 : public TFscBALClass {
public:
    explicit TFscBALToledoBCS21(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;

private:
    int fpDecimais = 1000;
};

class TFscBALPrecision : public TFscBALClass {
public:
    explicit TFscBALPrecision(TFscBAL *o);
    // Sends nothing, but unlike the Libratek driver it keeps the inherited LeSerial and LePeso and
    // changes only how the received text is read.
    void SolicitarPeso() override {}
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALDigitron_UL : public TFscBALClass {
public:
    explicit TFscBALDigitron_UL(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALLibratekWT3000IR : public TFscBALClass {
public:
    explicit TFscBALLibratekWT3000IR(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscbalWeightechWT27R_ETH : public TFscBALClass {
public:
    explicit TFscbalWeightechWT27R_ETH(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

class TFscBALCapital : public TFscBALClass {
public:
    explicit TFscBALCapital(TFscBAL *o);
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

// Only the request differs for this scale; reading and interpretation are the inherited ones, so a
// change to the defaults in TFscBALClass affects its weights directly.
class TFscBALMarte : public TFscBALClass {
public:
    explicit TFscBALMarte(TFscBAL *o);
    void SolicitarPeso() override;
};

class TFscBALLenkeLK2500 : public TFscBALClass {
public:
    explicit TFscBALLenkeLK2500(TFscBAL *o);
    // No request goes out; the weight comes from whatever text the inherited reading step
    // collects.
    void SolicitarPeso() override {}
    double InterpretarRepostaPeso(const std::string &aResposta) override;
};

} // namespace zv::devices
