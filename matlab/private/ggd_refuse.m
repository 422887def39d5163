function ggd_refuse(fname, verdict, given, place)
% GGD_REFUSE  The error of FNAME for the refusal of the module's core, if any.
%   ggd_refuse(FNAME, VERDICT, GIVEN): VERDICT = [rule index ...] as ggdcore's
%   ops 5, 6 and 10 return it (rule 0: the call is taken, nothing happens);
%   GIVEN the arguments by the core's slots {x, censoring, freq, delta, alpha,
%   [], loc, R, beta} (the last ones where the caller takes them).
%   The error's identifier is FNAME:Mnemonic and its message the core's
%   sentence, with the offending element as FNAME's caller indexes it, from 1.
%   PLACE, optional, comes before the sentence (e.g. 'column 3: ').
if verdict(1) == 0
  return
end
if nargin < 4
  place = '';
end
[mnemonic, text, slot] = ggdcore(9, 0, verdict(1), []);
names = {'x', 'censoring', 'freq', '''Resolution''', 'alpha', 'the arguments', ...
         '''Location''', '''R''', '''Beta'''};
where = '';
if verdict(2) > 0 && slot >= 1 && slot <= 3
  where = sprintf(' (%s(%d) = %g)', names{slot}, verdict(2), given{slot}(verdict(2)));
elseif slot == 4 || slot == 5 || (slot >= 7 && slot <= numel(given))
  where = sprintf(' (%s %g)', names{slot}, given{slot});
end
error([fname ':' char(mnemonic)], '%s: %s%s%s.', fname, place, char(text), where);
end
