function build_kolvar(outdir, varargin)
% BUILD_KOLVAR  Build the modules kolvar, wkolvar and ggdcore from source with mex.
%   build_kolvar            builds them into the folder of this file
%   build_kolvar(OUTDIR)    builds them into OUTDIR (created when missing)
%   build_kolvar(OUTDIR, OPTION, ...) passes further options to mex, e.g. '-v'
%                           to show the compiler commands
%
%   Runs inside GNU Octave (where mex wraps mkoctfile --mex) or MATLAB, with
%   the host's own mex command and its mex.h.  The sources are those of the
%   project tree this file lives in (its folder matlab/ beside numerics/,
%   estimator/, model/, gateways/ and cmake/, whose lists name the units of each module
%   and the compiler flags).  The numerical results depend on IEEE double
%   arithmetic as written, so the build turns off fused multiply-add and any
%   value-changing optimisation: -ffp-contract=off -fno-fast-math with GCC or
%   Clang, /fp:precise with Microsoft's compiler; in Octave it refuses to run
%   when CFLAGS, CXXFLAGS, CPPFLAGS or LDFLAGS hold a flag such as -ffast-math,
%   and in every host it deletes and refuses a module that was linked with
%   crtfastmath.o (which would flush subnormal numbers to zero in the host).
%   ggdcore needs the Boost.Math headers (Debian libboost-dev) where the
%   compiler finds them.
%
%   Beside the modules it puts copies of the other functions of this folder
%   (the help files kolvar.m, wkolvar.m and ggdcore.m, the distribution
%   functions ggd*)
%   and of its private/ helpers, so that OUTDIR alone is the whole toolbox:
%   afterwards add it to the path, addpath(OUTDIR).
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

% The units of each module (cmake/sources.cmake) and the flags of every module build
% (cmake/ieee.cmake): the lists that the other builds read too.
lists = read_lists({fullfile(root, 'cmake', 'sources.cmake'), fullfile(root, 'cmake', 'ieee.cmake')});
unsafe = {};
if exist('OCTAVE_VERSION', 'builtin')
  % mkoctfile takes these from the environment, LDFLAGS at the link.
  for v = {'CFLAGS', 'CXXFLAGS', 'CPPFLAGS', 'LDFLAGS'}
    unsafe = [unsafe, intersect(strsplit_words(getenv(v{1})), lists.KOLVAR_UNSAFE_FLAGS)];
  end
end
if ~isempty(unsafe)
  error('build_kolvar: refusing to build with %s in CFLAGS, CXXFLAGS, CPPFLAGS or LDFLAGS: it changes the results of floating-point arithmetic', ...
        strjoin(unique(unsafe), ' '));
end
ieee_flags = lists.KOLVAR_IEEE_FLAGS_ALL;
if ~isempty(regexp(computer(), lists.KOLVAR_X86_32{1}, 'once'))
  ieee_flags = [ieee_flags, lists.KOLVAR_IEEE_FLAGS_X86_32];
end
gnu_flags = strjoin([lists.KOLVAR_MODULE_FLAGS, ieee_flags], ' ');
names = lists.KOLVAR_MODULES;
dry_run = any(strcmp(varargin, '-n'));   % mex shows the commands and builds nothing
modules = cell(numel(names), 2);
for k = 1:numel(names)
  modules(k, :) = {names{k}, [lists.(['KOLVAR_MODULE_' upper(names{k})]), lists.KOLVAR_MODULE_TAG]};
end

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
    if ~dry_run
      refuse_fastmath(fullfile(outdir, [name '.mex']));
    end
  else
    if ispc && ~isempty(strfind(lower(mex.getCompilerConfigurations('C++', 'Selected').ShortName), 'msvc'))
      flags = {'COMPFLAGS=$COMPFLAGS /fp:precise'};
    else
      flags = {['CXXFLAGS=$CXXFLAGS ' gnu_flags]};
    end
    mex(varargin{:}, ['-I' root], flags{:}, '-outdir', outdir, '-output', name, sources{:});
    if ~dry_run
      refuse_fastmath(fullfile(outdir, [name '.' mexext()]));
    end
  end
end
if ~strcmp(fullfile(outdir, 'kolvar.m'), fullfile(here, 'kolvar.m'))
  functions = dir(fullfile(here, '*.m'));
  for k = 1:numel(functions)
    if ~strcmp(functions(k).name, 'build_kolvar.m')   % it finds the sources from here only
      copyfile(fullfile(here, functions(k).name), outdir);
    end
  end
  % File by file: copyfile of a folder differs between the hosts.
  if exist(fullfile(here, 'private'), 'dir')
    if ~exist(fullfile(outdir, 'private'), 'dir')
      mkdir(fullfile(outdir, 'private'));
    end
    copyfile(fullfile(here, 'private', '*.m'), fullfile(outdir, 'private'));
  end
end
rehash();      % let the host see the new files at once
end

function lists = read_lists(files)
% The lists set(NAME item ...) of the files, one a line, each a cell of words; an
% item ${NAME} stands for the words of a list set before it, a pattern DIR/*.cpp
% for the units of DIR (relative to the project root, in the order of their
% names), a quoted item for the text inside the quotes (never a pattern).
root = fileparts(fileparts(files{1}));
lists = struct();
for f = 1:numel(files)
  text = fileread(files{f});
  sets = regexp(text, '^set\((\w+) ([^\n]*)\)\s*$', 'tokens', 'lineanchors');
  for k = 1:numel(sets)
    words = {};
    for item = strsplit_words(sets{k}{2})
      ref = regexp(item{1}, '^\$\{(\w+)\}$', 'tokens', 'once');
      if ~isempty(ref)
        words = [words, lists.(ref{1})];
      elseif any(item{1} == '*') && item{1}(1) ~= '"'
        found = dir(fullfile(root, item{1}));
        names = sort({found.name});
        words = [words, strcat(fileparts(item{1}), '/', names)];
      else
        words = [words, regexprep(item{1}, '^"(.*)"$', '$1')];
      end
    end
    lists.(sets{k}{1}) = words;
  end
end
end

function refuse_fastmath(file)
% Removes and refuses the module file when it holds crtfastmath.o, whose constructor
% set_fast_math would turn on flush-to-zero for the whole host: GCC adds it at the
% link for -ffast-math in any spelling and from any source (CXX, LDFLAGS), so the
% symbols of what was built decide, not the flags.  An ELF module without a symbol
% table cannot be checked and is refused too.
fid = fopen(file, 'r');
bytes = fread(fid, Inf, 'uint8=>char')';
fclose(fid);
is_elf = numel(bytes) >= 4 && strcmp(bytes(1:4), [char(127) 'ELF']);
if ~isempty(strfind(bytes, [char(0) 'set_fast_math' char(0)]))
  problem = 'holds crtfastmath.o: a flag such as -ffast-math reached the link (CXX, LDFLAGS), and its constructor set_fast_math would flush subnormal numbers to zero in the whole host';
elseif is_elf && isempty(strfind(bytes, [char(0) '.symtab' char(0)]))
  problem = 'has no symbol table in which to look for crtfastmath.o';
else
  return;
end
delete(file);
error('build_kolvar: refusing %s: it %s', file, problem);
end

function words = strsplit_words(text)
% The words of text, split at blanks.
words = regexp(text, '\S+', 'match');
end
