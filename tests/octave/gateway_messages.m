function texts = gateway_messages(name)
% GATEWAY_MESSAGES  The messages of the module name ('kolvar' or 'wkolvar') as the
% tests expect them, without the prefix that Octave adds: a struct from the kind of
% each message (input_count, output_count, x, too_long, g, g_short, tolerance,
% no_memory; g and g_short for wkolvar only) to its text.  Read from the table that
% the tests' predictor writes (KOLVAR_MESSAGES).
fid = open_named_file('KOLVAR_MESSAGES', 'table of messages');
texts = struct();
line = fgetl(fid);
while ischar(line)
  fields = regexp(line, sprintf('\t'), 'split');
  if numel(fields) == 3 && strcmp(fields{1}, name)
    texts.(fields{2}) = fields{3};
  end
  line = fgetl(fid);
end
fclose(fid);
if isempty(fieldnames(texts))
  error('KOLVAR_MESSAGES holds no messages of %s', name);
end
end
