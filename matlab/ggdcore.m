function varargout = ggdcore(varargin)
% GGDCORE  Compiled numerics of the exponential-power distribution functions.
%   ggdcore is the module behind ggdpdf, ggdcdf, ggdinv, ggdprob, ggdrnd,
%   ggdstat, ggdlike and ggdfit; call those instead: they check and convert the
%   arguments, which ggdcore takes only as real double arrays, and say what
%   is wrong in their own words.  Its operations, by their code in the first argument:
%     v = ggdcore(0)                   the cap 20 and the first trial 0.05
%                                      of the fit's search for R
%     y = ggdcore(1, x, R, beta)       density
%     y = ggdcore(2, x, R, beta)       P(X <= x)
%     y = ggdcore(3, x, R, beta)       P(X > x)
%     x = ggdcore(4, p, R, beta)       quantile
%     [nlogL, avar, verdict] = ggdcore(5, params, x, censoring, freq, delta)
%     [phat, pci, status, nlogL, avar, counts, verdict] = ...
%         ggdcore(6, x, censoring, freq, delta, alpha)
%     [x, drawn] = ggdcore(7, R, beta, m, n)
%                                      m-by-n random draws, from the trials of
%                                      the host's randn and rand, which it calls
%                                      as ggdrnd's help says; drawn is false
%                                      when some element had no accepted trial
%                                      in 64 rounds (NaN in x)
%     v = ggdcore(8, R, beta)          variance (the mean is 0)
%     [mnemonic, text, slot] = ggdcore(9, kind, code, facts)
%                                      the words of refusal rule code (kind 0)
%                                      or of warning code (kind 1, facts =
%                                      [R zeros]), as character codes
%     verdict = ggdcore(10, size(a), size(b), ...)
%                                      whether arrays of these sizes may be
%                                      the arguments of a distribution function
%     y = ggdcore(11, a, b, R, beta)   P(a < X <= b)
%     [phat, pci, counts, verdict] = ggdcore(12, x, censoring, freq, delta, alpha)
%                                      op 6 on each column of x, in parallel
%                                      (KOLVAR_THREADS threads, else every
%                                      core): column j holds [R; beta], pci(:),
%                                      counts and [rule; index; warning] of
%                                      column j, the index within the column
%     [phat, pci, counts, verdict, located, text] = ggdcore(15, x, censoring,
%         freq, delta, alpha, loc, R, beta)
%                                      the fit at the location loc ([]: fitted)
%                                      with R or beta fixed ([]: free); verdict
%                                      [rule index warning location_warning
%                                      grid_warning off_count off_example],
%                                      located [loc lower upper var k loglik
%                                      aic bic], text the location warning's
%     [nlogL, avar, verdict] = ggdcore(16, [R beta loc], x, censoring, freq, delta)
%                                      op 5 at the location loc
%     [result, verdict] = ggdcore(17, x, censoring, freq, delta, alpha, loc, beta, R0)
%                                      the likelihood-ratio test of R = R0:
%                                      result [statistic p]
%     d = ggdcore(18, R1, beta1, R2, beta2)
%                                      KL divergence of law 1 from law 2
%     [tvals, null, phat, facts, verdict] = ...
%         ggdcore(19, x, censoring, freq, delta, statistic, B, seed)
%                                      goodness of fit (ggdgof), the B
%                                      replicates in parallel
%     h = ggdcore(20, R, beta)         differential entropy
%   status: 0 an interior maximum, 1 R at the cap, 2 exact zeros drove R
%   towards 0, 3 nothing to fit.  verdict: [rule index] (op 6: [rule index
%   warning grid_warning off_count off_example], the last three the grid
%   check's code, its count of observations off the grid of delta and the
%   first of them; op 9 takes facts [off_count delta off_example] for it),
%   rule 0 where the call is taken, index the offending element from 1
%   (0: none); counts: [exact zeros, censored, cells] of the fit.
%   delta [] for exact values.
%
%   See also GGDPDF, GGDCDF, GGDINV, GGDLIKE, GGDFIT, GGDLRTEST.

% This body runs only when the compiled module is missing: a ggdcore.mex
% (Octave) or ggdcore.mex* (MATLAB) in the same folder, or earlier on the path,
% takes precedence over this file.
ggd_no_module('ggdcore', 'ggdcore');
end
