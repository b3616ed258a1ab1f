// SPDX-License-Identifier: MIT
// The Python module `tsc`: the library's reading, fitting and energy
// methods with NumPy arrays in and out.  Fits run without the interpreter's
// lock and end with KeyboardInterrupt on Ctrl+C.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "tsc/tsc.h"

namespace py = pybind11;

namespace tsc::api {

namespace {

py::array_t<double> Array(const std::vector<double>& values)
{
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

std::vector<double> Vector(const py::handle& values, const char* name)
{
    const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(values);
    if (!array || array.ndim() != 1)
        throw py::value_error(std::string(name) + " takes a one-dimensional sequence of numbers");
    return {array.data(), array.data() + array.size()};
}

// A curve's readings (and what reading did to them) as Python sees them.
struct PyRecord {
    Record record;
    std::string format;
};

py::dict Metadata(const PyRecord& r)
{
    py::dict d;
    d["number"] = r.record.number;
    d["type"] = r.record.type;
    d["format"] = r.format;
    d["position"] = r.record.position >= 0 ? py::object(py::int_(r.record.position)) : py::object(py::none());
    d["run"] = r.record.run >= 0 ? py::object(py::int_(r.record.run)) : py::object(py::none());
    d["version"] = r.record.version;
    d["points"] = r.record.points;
    d["low_K"] = r.record.lowK;
    d["high_K"] = r.record.highK;
    d["rate"] = r.record.rate;
    d["sample"] = r.record.sample;
    d["comment"] = r.record.comment;
    d["irradiation_s"] = r.record.irradiationTime;
    d["dose_rate_Gy_s"] = r.record.doseRate;
    d["dose_Gy"] = r.record.irradiationTime * r.record.doseRate;
    d["glow_curve"] = r.record.glowCurve;
    return d;
}

// A call that may take long, run on its own thread without the lock while
// this one looks for Ctrl+C every tenth of a second: a pending signal
// cancels the work, waits for it to end and raises KeyboardInterrupt.
template <class Work> auto Interruptible(std::atomic<bool>& cancel, Work work)
{
    auto done = std::async(std::launch::async, std::move(work));
    {
        const py::gil_scoped_release release;
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {
                cancel = true;
                {
                    const py::gil_scoped_release wait;
                    done.wait();
                }
                throw py::error_already_set();
            }
        }
    }
    return done.get();
}

py::dict PeakDict(const Peak& p)
{
    py::dict d;
    d["peak"] = p.number;
    d["Tm"] = p.Tm;
    d["Tm_stderr"] = p.TmStderr;
    d["Im"] = p.Im;
    d["Im_stderr"] = p.ImStderr;
    d["Et"] = p.Et;
    d["Et_stderr"] = p.EtStderr;
    d["Vt"] = p.Vt;
    d["sigma"] = p.sigma;
    d["sigma_stderr"] = p.sigmaStderr;
    d["b"] = p.b;
    d["b_stderr"] = p.bStderr;
    d["charge"] = p.charge;
    d["held"] = p.held;
    d["warnings"] = p.warnings;
    return d;
}

py::object BackgroundDict(const FitResult& r)
{
    if (!r.background)
        return py::none();
    py::dict d;
    d["A"] = r.backgroundA;
    d["A_stderr"] = r.backgroundAStderr;
    d["theta"] = r.backgroundTheta;
    d["theta_stderr"] = r.backgroundThetaStderr;
    d["offset"] = r.backgroundOffset;
    d["offset_stderr"] = r.backgroundOffsetStderr;
    return d;
}

// "auto" or a number of peaks.
int PeaksOf(const py::object& peaks)
{
    if (py::isinstance<py::str>(peaks)) {
        if (peaks.cast<std::string>() == "auto")
            return 0;
    } else if (py::isinstance<py::int_>(peaks) && !py::isinstance<py::bool_>(peaks)) {
        const int k = peaks.cast<int>();
        if (k >= 1)
            return k;
    }
    throw py::value_error("peaks takes 'auto' or a number from 1 to " + std::to_string(MaxPeaks()) + ", not " +
                          py::repr(peaks).cast<std::string>());
}

// Starts as (Tm[, Et[, b]]) tuples or dicts {"Tm": ..., "Et": ..., "b": ...,
// "hold": "Et,b"}.
std::vector<PeakStart> StartsOf(const py::object& starts)
{
    std::vector<PeakStart> out;
    if (starts.is_none())
        return out;
    for (const py::handle item : starts) {
        PeakStart s;
        if (py::isinstance<py::dict>(item)) {
            const auto d = py::reinterpret_borrow<py::dict>(item);
            for (const auto& [key, value] : d) {
                const std::string name = py::str(key);
                if (name == "Tm")
                    s.Tm = value.cast<double>();
                else if (name == "Et")
                    s.Et = value.cast<double>();
                else if (name == "b")
                    s.b = value.cast<double>();
                else if (name == "hold") {
                    const std::string hold = value.cast<std::string>();
                    s.holdTm = hold.find("Tm") != std::string::npos;
                    s.holdEt = hold.find("Et") != std::string::npos;
                    s.holdB = hold.find('b') != std::string::npos;
                } else {
                    throw py::value_error("a start takes Tm, Et, b and hold, not '" + name + "'");
                }
            }
        } else {
            const auto values = item.cast<std::vector<double>>();
            if (values.empty() || values.size() > 3)
                throw py::value_error("a start is (Tm[, Et[, b]])");
            s.Tm = values[0];
            s.Et = values.size() > 1 ? values[1] : 0;
            s.b = values.size() > 2 ? values[2] : 0;
        }
        out.push_back(s);
    }
    return out;
}

class PyFit {
public:
    explicit PyFit(FitResult r) : r_(std::move(r)) {}
    const FitResult& Result() const { return r_; }

    py::list Peaks() const
    {
        py::list peaks;
        for (const Peak& p : r_.peaks)
            peaks.append(PeakDict(p));
        return peaks;
    }
    py::array_t<double> Components() const
    {
        const auto rows = static_cast<py::ssize_t>(r_.components.size());
        const auto columns = static_cast<py::ssize_t>(r_.T.size());
        py::array_t<double> a({rows, columns});
        auto view = a.mutable_unchecked<2>();
        for (py::ssize_t k = 0; k < rows; ++k)
            for (py::ssize_t i = 0; i < columns; ++i)
                view(k, i) = r_.components[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
        return a;
    }
    py::dict MethodValues(const std::string& method, std::optional<int> peak, double cut,
                          std::optional<std::pair<double, double>> range) const
    {
        py::dict d;
        for (const auto& [name, value] :
             Method(r_, method, peak.value_or(0), cut, range ? range->first : NAN, range ? range->second : NAN))
            d[py::str(name)] = value;
        return d;
    }

private:
    FitResult r_;
};

// A record's glow curve; refused, with the reader's reason, for a record
// that holds none.
const Curve& GlowCurveOf(const PyRecord& r)
{
    if (!r.record.glowCurve)
        throw py::value_error("record " + std::to_string(r.record.number) + " (" + r.record.type +
                              ") is not a glow curve" +
                              (r.record.curve.notes.empty() ? "" : ": " + r.record.curve.notes.back()));
    return r.record.curve;
}

// The curve of a record or of a (T, I) pair, for the methods on several curves.
Curve CurveOfObject(const py::handle& item)
{
    if (py::isinstance<PyRecord>(item))
        return GlowCurveOf(item.cast<const PyRecord&>());
    const auto pair = item.cast<py::sequence>();
    if (pair.size() != 2)
        throw py::value_error("a curve is a record or a pair (T, I)");
    return MakeCurve(Vector(pair[0], "T"), Vector(pair[1], "I"));
}

py::dict TmTstopOf(const py::sequence& curves, const std::vector<double>& tstop, double cut)
{
    std::vector<Curve> series;
    for (const py::handle item : curves)
        series.push_back(CurveOfObject(item));
    const TmTstopResult r = TmTstop(series, tstop, cut);
    py::list points, plateaus;
    for (const TstopPoint& p : r.points) {
        py::dict d;
        d["curve"] = p.curve;
        d["Tstop"] = p.Tstop;
        d["Tm"] = p.Tm;
        d["Et"] = p.Et;
        d["Et_stderr"] = p.EtStderr;
        d["reached"] = p.reached;
        points.append(d);
    }
    for (const TstopPlateau& p : r.plateaus) {
        py::dict d;
        d["Tstop_from"] = p.TstopFrom;
        d["Tstop_to"] = p.TstopTo;
        d["Tm"] = p.Tm;
        d["Et"] = p.Et;
        d["Et_stderr"] = p.EtStderr;
        plateaus.append(d);
    }
    py::dict d;
    d["shape"] = r.shape;
    d["points"] = points;
    d["plateaus"] = plateaus;
    return d;
}

PyFit FitAny(const py::object& curveOrT, const py::object& I, const py::object& peaks, const std::string& kinetics,
             const std::string& background, const std::string& prefactor, std::optional<double> gamma,
             std::optional<double> heatingRate, std::optional<double> modelError,
             std::optional<double> temperatureError, const py::object& starts, int threads, bool celsius)
{
    Curve curve;
    double rate = heatingRate.value_or(NAN);
    if (py::isinstance<PyRecord>(curveOrT)) {
        if (!I.is_none())
            throw py::value_error("fit takes a record, or temperatures and readings");
        const auto& r = curveOrT.cast<const PyRecord&>();
        curve = GlowCurveOf(r);
        if (!heatingRate && std::isfinite(r.record.rate))
            rate = r.record.rate;
    } else {
        if (I.is_none())
            throw py::value_error("fit takes a record, or temperatures and readings");
        curve = MakeCurve(Vector(curveOrT, "T"), Vector(I, "I"), celsius);
    }
    FitOptions o;
    o.peaks = PeaksOf(peaks);
    o.kinetics = kinetics;
    o.background = background;
    o.prefactor = prefactor;
    o.gamma = gamma.value_or(NAN);
    o.modelError = modelError.value_or(NAN);
    o.temperatureError = temperatureError.value_or(NAN);
    o.starts = StartsOf(starts);
    o.threads = threads;
    std::atomic<bool> cancel{false};
    o.cancel = &cancel;
    const double B = std::isnan(rate) ? 1 : rate;
    return PyFit(Interruptible(cancel, [curve = std::move(curve), o, B] { return Fit(curve, o, B); }));
}

py::list ReadPath(const std::string& path, std::optional<std::pair<int, int>> columns, bool celsius)
{
    ReadOptions o;
    if (columns) {
        o.temperatureColumn = columns->first;
        o.currentColumn = columns->second;
        if (o.temperatureColumn < 1 || o.currentColumn < 1)
            throw py::value_error("columns are numbered from 1");
    }
    o.celsius = celsius;
    RecordFile file;
    {
        const py::gil_scoped_release release;
        file = Read(path, o);
    }
    const py::module_ warnings = py::module_::import("warnings");
    for (const std::string& problem : file.problems)
        warnings.attr("warn")(path + ": " + problem);
    py::list records;
    for (Record& r : file.records)
        records.append(PyRecord{std::move(r), file.format});
    return records;
}

} // namespace

} // namespace tsc::api

PYBIND11_MODULE(tsc, m)
{
    using namespace tsc::api;
    m.doc() = "Thermally stimulated current and thermoluminescence glow curves: reading, deconvolution into trap "
              "levels, energy methods.";
    m.attr("__version__") = Version();
    m.attr("MAX_PEAKS") = MaxPeaks();

    static py::exception<Error> error(m, "Error", PyExc_ValueError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const Error& e) {
            error(e.what());
        }
    });

    py::class_<PyRecord>(m, "Record", "One record of a curve file: its readings and what the file says of it.")
        .def_property_readonly(
            "T", [](const PyRecord& r) { return Array(r.record.curve.T); }, "temperatures, K, rising")
        .def_property_readonly(
            "I", [](const PyRecord& r) { return Array(r.record.curve.I); }, "the signal in the file's unit")
        .def_property_readonly(
            "readings", [](const PyRecord& r) { return r.record.curve.readings; },
            "readings merged into each point (empty: one each)")
        .def_property_readonly("whole_counts", [](const PyRecord& r) { return r.record.curve.wholeCounts; })
        .def_property_readonly("glow_curve", [](const PyRecord& r) { return r.record.glowCurve; })
        .def_property_readonly(
            "notes", [](const PyRecord& r) { return r.record.curve.notes; },
            "what reading did to the points; for a record without a glow curve, why")
        .def_property_readonly("metadata", &Metadata,
                               "number, type, format, position, run, version, points, low_K, high_K, rate "
                               "(K/s), glow_curve")
        .def("__repr__", [](const PyRecord& r) {
            return "<tsc.Record " + std::to_string(r.record.number) + " " + r.record.type + ", " +
                   std::to_string(r.record.curve.T.size()) + " points>";
        });

    py::class_<PyFit>(m, "Fit", "A glow curve deconvolved into trap levels.")
        .def_property_readonly("status", [](const PyFit& f) { return f.Result().status; })
        .def_property_readonly("iterations", [](const PyFit& f) { return f.Result().iterations; })
        .def_property_readonly("noise", [](const PyFit& f) { return f.Result().noise; })
        .def_property_readonly("model_error", [](const PyFit& f) { return f.Result().modelError; })
        .def_property_readonly("temperature_error", [](const PyFit& f) { return f.Result().temperatureError; })
        .def_property_readonly("count", [](const PyFit& f) { return f.Result().count; })
        .def_property_readonly("count_decision", [](const PyFit& f) { return f.Result().countDecision; })
        .def_property_readonly(
            "FOM", [](const PyFit& f) { return f.Result().fom; }, "figure of merit, %")
        .def_property_readonly("R2", [](const PyFit& f) { return f.Result().r2; })
        .def_property_readonly("chi2_reduced", [](const PyFit& f) { return f.Result().chi2Reduced; })
        .def_property_readonly("BIC", [](const PyFit& f) { return f.Result().bic; })
        .def_property_readonly("kinetics", [](const PyFit& f) { return f.Result().kinetics; })
        .def_property_readonly("heating_rate", [](const PyFit& f) { return f.Result().heatingRate; })
        .def_property_readonly("peaks", &PyFit::Peaks,
                               "one dict per peak, by rising Tm (pandas.DataFrame(fit.peaks) makes a table)")
        .def_property_readonly(
            "background", [](const PyFit& f) { return BackgroundDict(f.Result()); },
            "A, theta, offset and their errors; None without a background")
        .def_property_readonly("T", [](const PyFit& f) { return Array(f.Result().T); })
        .def_property_readonly("measured", [](const PyFit& f) { return Array(f.Result().measured); })
        .def_property_readonly("fit", [](const PyFit& f) { return Array(f.Result().fitted); })
        .def_property_readonly("background_curve", [](const PyFit& f) { return Array(f.Result().backgroundCurve); })
        .def_property_readonly("components", &PyFit::Components, "one row per peak at every temperature")
        .def_property_readonly("notes", [](const PyFit& f) { return f.Result().notes; })
        .def_property_readonly(
            "report", [](const PyFit& f) { return f.Result().report; }, "the 'name value unit' lines tsc-fit prints")
        .def("method", &PyFit::MethodValues, py::arg("method"), py::arg("peak") = py::none(), py::arg("cut") = 0.1,
             py::arg("range") = py::none(),
             "'initial-rise', 'peak-shape' or 'bucci-fieschi' on fitted peak `peak` (1-based; None: the curve's "
             "largest peak); range=(T1, T2) in K for 'bucci-fieschi' (None: its half-maximum)")
        .def("__repr__", [](const PyFit& f) {
            return "<tsc.Fit " + std::to_string(f.Result().peaks.size()) + " peaks, " + f.Result().status + ">";
        });

    m.def("tm_tstop", &TmTstopOf, py::arg("curves"), py::arg("tstop"), py::arg("cut") = 0.1,
          "The Tm-Tstop series: curves (records, or (T, I) pairs) each read after a preheat to tstop[k] (K). "
          "A dict: shape, points (curve, Tstop, Tm, Et, Et_stderr, reached) and plateaus.");
    m.def("read", &ReadPath, py::arg("path"), py::arg("columns") = py::none(), py::arg("celsius") = false,
          "The records of a curve file (text, BIN/BINX, XSYG). columns=(T, I), 1-based, for a text file.");
    m.def("fit", &FitAny, py::arg("T"), py::arg("I") = py::none(), py::kw_only(), py::arg("peaks") = "auto",
          py::arg("kinetics") = "auto", py::arg("background") = "auto", py::arg("prefactor") = "constant",
          py::arg("gamma") = py::none(), py::arg("heating_rate") = py::none(), py::arg("model_error") = py::none(),
          py::arg("temperature_error") = py::none(), py::arg("starts") = py::none(), py::arg("threads") = 0,
          py::arg("celsius") = false,
          "Deconvolve a record, or temperatures (K) and readings, into trap levels as tsc-fit does.");
    m.def(
        "fit_together",
        [](const std::vector<const PyFit*>& fits) {
            std::vector<FitResult> results;
            for (const PyFit* f : fits)
                results.push_back(f->Result());
            const TogetherResult r = [&] {
                const py::gil_scoped_release release;
                return FitTogether(results);
            }();
            py::dict d;
            d["status"] = r.status;
            d["why"] = r.why;
            d["kinetics"] = r.kinetics;
            d["iterations"] = r.iterations;
            d["FOM"] = r.fom;
            d["chi2_reduced"] = r.chi2Reduced;
            py::list peaks;
            for (std::size_t k = 0; k < r.peaks.size(); ++k) {
                const SharedPeak& p = r.peaks[k];
                py::dict peak;
                peak["peak"] = k + 1;
                peak["Et"] = p.Et;
                peak["Et_stderr"] = p.EtStderr;
                peak["Vt"] = p.Vt;
                peak["lnVt_stderr"] = p.lnVtStderr;
                peak["b"] = p.b;
                peak["b_stderr"] = p.bStderr;
                peaks.append(peak);
            }
            d["peaks"] = peaks;
            py::list curves;
            for (std::size_t c = 0; c < r.n0.size(); ++c) {
                py::dict curve;
                curve["n0"] = r.n0[c];
                curve["n0_stderr"] = r.n0Stderr[c];
                curve["Im"] = r.Im[c];
                curve["FOM"] = r.curveFom[c];
                curve["fit"] = Array(r.fitted[c]);
                curves.append(curve);
            }
            d["curves"] = curves;
            return d;
        },
        py::arg("fits"),
        "Fits of one sample's curves (same count and kinetics) fitted together: Et, Vt (and b) shared.");
    m.def(
        "heating_rate_line",
        [](const py::object& Tm, const py::object& rates) {
            const RateLine line = HeatingRateLine(Vector(Tm, "Tm"), Vector(rates, "rates"));
            py::dict d;
            d["Et"] = line.Et;
            d["Et_stderr"] = line.EtStderr;
            d["Vt"] = line.Vt;
            d["lnVt_stderr"] = line.lnVtStderr;
            d["rates"] = line.rates;
            return d;
        },
        py::arg("Tm"), py::arg("rates"), "Et and Vt from one peak's maxima at several heating rates (K, K/s).");
}
