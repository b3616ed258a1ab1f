// SPDX-License-Identifier: MIT
#include "fit/Covariance.h"

#include <cmath>

namespace tsc {

std::optional<Eigen::MatrixXd> Covariance(ceres::Problem& problem, const std::vector<double*>& blocks,
                                          double undetermined)
{
    ceres::Problem::EvaluateOptions options;
    options.parameter_blocks = blocks;
    options.num_threads = 1;
    ceres::CRSMatrix crs;
    double cost = 0;
    if (!problem.Evaluate(options, &cost, nullptr, nullptr, &crs))
        return std::nullopt;
    if (crs.num_cols == 0) // every value held: nothing is uncertain
        return Eigen::MatrixXd(0, 0);
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(crs.num_rows, crs.num_cols);
    for (int r = 0; r < crs.num_rows; ++r)
        for (int k = crs.rows[static_cast<std::size_t>(r)]; k < crs.rows[static_cast<std::size_t>(r) + 1]; ++k)
            J(r, crs.cols[static_cast<std::size_t>(k)]) = crs.values[static_cast<std::size_t>(k)];
    if (!J.allFinite())
        return std::nullopt;
    Eigen::VectorXd scale = J.colwise().norm().transpose();
    for (Eigen::Index c = 0; c < scale.size(); ++c)
        scale(c) = scale(c) > 0 ? 1 / scale(c) : 0; // a column of zeros: an undetermined parameter
    const Eigen::MatrixXd scaled = J * scale.asDiagonal();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled.transpose() * scaled);
    if (eigen.info() != Eigen::Success)
        return std::nullopt;
    const Eigen::VectorXd& values = eigen.eigenvalues();
    const double floor = 1e-14 * values.maxCoeff();
    Eigen::VectorXd inverse(values.size());
    for (Eigen::Index i = 0; i < values.size(); ++i)
        inverse(i) = values(i) > floor ? 1 / values(i) : 0;
    const Eigen::MatrixXd inner = eigen.eigenvectors() * inverse.asDiagonal() * eigen.eigenvectors().transpose();
    Eigen::MatrixXd covariance = scale.asDiagonal() * inner * scale.asDiagonal();
    for (Eigen::Index c = 0; c < scale.size(); ++c)
        if (scale(c) == 0)
            covariance(c, c) = undetermined;
    return covariance;
}

} // namespace tsc
