function build_kolvar(outdir, varargin)
% BUILD_KOLVAR  Build the modules kolvar and wkolvar from source with mex.
%   build_kolvar            builds both into the folder of this file
%   build_kolvar(OUTDIR)    builds both into OUTDIR (created when missing)
%   build_kolvar(OUTDIR, OPTION, ...) passes further options to mex, e.g. '-v'
%                           to show the compiler commands
%
%   Runs inside GNU Octave (where mex wraps mkoctfile --mex) or MATLAB, with
%   the host's own mex command and its mex.h.  The sources are those of the
%   project tree this file lives in (its folder matlab/ beside numerics/,
%   estimator/ and gateways/).  The numerical results depend on IEEE double
%   arithmetic as written, so the build turns off fused multiply-add and any
%   value-changing optimisation: -ffp-contract=off -fno-fast-math with GCC or
%   Clang, /fp:precise with Microsoft's compiler.
%
%   Afterwards add OUTDIR to the path (addpath(OUTDIR)) and put kolvar.m and
%   wkolvar.m from this folder beside the modules for their help text; this
%   script copies them there.
%
%   See also KOLVAR, WKOLVAR.

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1 || isempty(outdir)
  outdir = here;
end
if ~exist(outdir, 'dir')
  [ok, msg] = mkdir(outdir);
  if ~ok
    error('build_kolvar: cannot create %s: %s', outdir, msg);
  end
end

common = {'gateways/mexversion.cpp', 'numerics/psi.cpp', 'numerics/zeroin.cpp'};
modules = {
  'kolvar',  [{'gateways/kolvar_gateway.cpp', 'estimator/kolvar.cpp'}, common]
  'wkolvar', [{'gateways/wkolvar_gateway.cpp', 'estimator/wkolvar.cpp'}, common]
};
% The IEEE flags, as cmake/ieee.cmake lists them (the test ieee_flags_agree compares
% the lists): no value-changing optimisation, no fused multiply-add, and SSE2
% arithmetic rather than x87 on 32-bit x86.
ieee_flags = '-fno-fast-math -ffp-contract=off';
ieee_flags_x86_32 = '-msse2 -mfpmath=sse';
if ~isempty(regexp(computer(), '^(i[3-6]86|PCWIN$|GLNX86$)', 'once'))
  ieee_flags = [ieee_flags ' ' ieee_flags_x86_32];
end
gnu_flags = ['-O2 -std=c++17 ' ieee_flags];

for k = 1:size(modules, 1)
  name = modules{k, 1};
  sources = fullfile(root, modules{k, 2});
  clear(name);   % unload a module of that name, so that its file can be replaced
  if exist('OCTAVE_VERSION', 'builtin')
    % mkoctfile takes the compiler flags from CXXFLAGS in its environment.
    saved = getenv('CXXFLAGS');
    setenv('CXXFLAGS', gnu_flags);
    try
      mex(varargin{:}, ['-I' root], '-o', fullfile(outdir, [name '.mex']), sources{:});
    catch err
      setenv('CXXFLAGS', saved);
      rethrow(err);
    end
    setenv('CXXFLAGS', saved);
  else
    if ispc && ~isempty(strfind(lower(mex.getCompilerConfigurations('C++', 'Selected').ShortName), 'msvc'))
      flags = {'COMPFLAGS=$COMPFLAGS /fp:precise'};
    else
      flags = {['CXXFLAGS=$CXXFLAGS ' gnu_flags]};
    end
    mex(varargin{:}, ['-I' root], flags{:}, '-outdir', outdir, '-output', name, sources{:});
  end
  help_file = fullfile(here, [name '.m']);
  if ~strcmp(fullfile(outdir, [name '.m']), help_file)
    copyfile(help_file, outdir);
  end
end
rehash();      % let the host see the new files at once
end
