function ggd_warn(fname, verdict, facts, delta)
% GGD_WARN  The warnings of a fit that ggdcore's op 6 or 19 reported.
%   ggd_warn(FNAME, VERDICT, FACTS, DELTA): VERDICT = [rule index warning
%   grid_warning off_count off_example] as the op returns it, FACTS = [R zeros
%   data_step higher_R] of the fit, DELTA the resolution ([] for none).  Each
%   warning is FNAME:mnemonic with the core's words.
if verdict(3) ~= 0
  [mnemonic, text] = ggdcore(9, 1, verdict(3), facts);
  warning([fname ':' char(mnemonic)], '%s: %s.', fname, char(text));
end
if verdict(4) ~= 0
  [mnemonic, text] = ggdcore(9, 1, verdict(4), [verdict(5) delta verdict(6)]);
  warning([fname ':' char(mnemonic)], '%s: %s.', fname, char(text));
end
end
